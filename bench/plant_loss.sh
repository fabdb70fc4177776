#!/usr/bin/env bash
# Notices on lossy links, in the plant simulation (as root: network namespaces): the second
# workstation's links drop a share of the notice datagrams at random (nftables, numgen random), and
# a plant system sends 200 notices with vek_notify, first with the catch-up off, then with
# catch_up=30. Prints how many never popped up, and with the catch-up whether all did, none twice,
# and the longest wait.   bench/plant_loss.sh [percent, default 10]
# Installs nftables when missing; builds what it runs into build/ (another build folder with
# VEK_BUILD_DIR) when that is missing. About 3 minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VEK_BUILD_DIR:-build}
source scripts/packages.sh
install_missing_packages nftables
[ -x "$build/tests/tst_plant" ] || { [ "$build" = build ] && scripts/build.sh >/dev/null; }
VEKORA_PLANT_LOSS=${1:-10} QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 QT_LOGGING_RULES='qt.qpa.*=false' \
  "$build/tests/tst_plant" morningLogins lossyLinks | grep -E '^(loss|FAIL|PASS   : TstPlant::lossyLinks|SKIP)' -A2
