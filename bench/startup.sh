#!/usr/bin/env bash
# Time from the start of the client to its login window on screen, beside a bare Qt dialog that shows
# the login's Chinese captions (the floor that any Qt program with Chinese text pays: Qt, the X
# connection, fontconfig and a CJK font) in the same run, and the client's peak memory, on the demo
# databases under a virtual X server. bench_startup watches the X server for the map of each window (its
# header says how); the rounds alternate between the two programs. Prints both medians and their ratio,
# and whether the client stays within 1.2 times the dialog; fails when a figure cannot be true.
# Needs a build (scripts/build.sh; another build folder with VEK_BUILD_DIR) and Xvfb.
#   bench/startup.sh [rounds (11)]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-11}
build=${VEK_BUILD_DIR:-build}
bin=$PWD/$build/bin
benchbin=$PWD/$build/bench
work=$(mktemp -d)
source bench/common.sh
start_xvfb > "$work/xvfb.pid"
xvfb=$(cat "$work/xvfb.pid")
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
demo_plant "$work" $((30000 + RANDOM % 20000))

# The client in a world of its own: configuration, runtime folder (its single-instance lock), registry.
QT_QPA_PLATFORM=xcb VEKORA_CONFIG=$work/vekora.ini XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work/config \
  VEKORA_REGISTRY=$work/HKLM.reg \
  "$benchbin/bench_startup" "$runs" "client|登陆|$bin/P_vekclient" "bare Qt dialog|bare|$benchbin/bench_bare_dialog" \
  2> >(grep -v -e 'QStandardPaths' >&2) | tee "$work/figures"
median() { # name: the median that bench_startup printed for it
  awk -v name="$1: " 'index($0, name) == 1 && match($0, /median [0-9.]+/) { print substr($0, RSTART + 7, RLENGTH - 7) }' \
    "$work/figures"
}
client=$(median client)
bare=$(median "bare Qt dialog")
awk -v c="$client" -v b="$bare" 'BEGIN { exit !(c > 0 && b > 0) }' ||
  { echo "impossible medians: client '$client' ms, bare dialog '$bare' ms" >&2; exit 1; }
awk -v c="$client" -v b="$bare" 'BEGIN {
  r = c / b
  printf "ratio client / bare Qt dialog (medians): %.2f; target at most 1.20: %s\n", r, r <= 1.2 ? "holds" : "does not hold" }'
prefix=""
[ "$build" = build ] || prefix="VEK_BUILD_DIR=$build "
echo "reproduce: ${prefix}bench/startup.sh $runs"
