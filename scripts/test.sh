#!/usr/bin/env bash
# Sets up, builds and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
# Run as root after the set-up, every suite has what it needs: one that would skip fails instead.
complete=0
[ "$(id -u)" = 0 ] && complete=1
suites() { (cd build && VEKORA_TESTS_COMPLETE=$complete QT_QPA_PLATFORM=offscreen "$@" ctest --output-on-failure --timeout 600 -j2); }
suites
# The same suites on other days: the machine's clock moved by libfaketime to moments that cross
# midnight during the run, once at the turn of a year and once on a leap day. Every process the suites
# start shares the one moved clock (FAKETIME_DONT_RESET); timers and time-outs keep the real monotonic
# clock. Files keep their real times (NO_FAKE_STAT): a program that saw them moved would find
# fontconfig's caches of the system's fonts out of date, read every font again (a tenth of a second and
# more at each start) and, as root, write the caches back with the moved times, which every program
# outside the moved clock then finds out of date in turn.
on_another_day() { # "yyyy-mm-dd HH:MM:SS"
  local moved
  export NO_FAKE_STAT=1
  moved=$(FAKETIME_DONT_RESET=1 faketime -m --exclude-monotonic "$1" date +%F)
  if [ "$moved" != "${1%% *}" ]; then
    echo "libfaketime did not move the clock to $1 (the date said $moved)" >&2
    return 1
  fi
  echo "== the suites again, the clock starting at $1"
  FAKETIME_DONT_RESET=1 suites faketime -m --exclude-monotonic "$1"
}
on_another_day "2031-12-31 23:59:30"
on_another_day "2032-02-29 23:59:30"
# The same suites once more, everything built with the address and undefined-behaviour sanitizers
# (build-asan/): a finding in any suite or in a program it starts fails the test command.
echo "== the suites again, built with the sanitizers"
VEKORA_TESTS_COMPLETE=$complete scripts/sanitize.sh
# The Debian package of this build: made, installed with dpkg on this machine, started and removed.
VEK_PACKAGE_NO_BUILD=1 scripts/package.sh deb
scripts/package-tests.sh
# The Windows build and its tests under Wine (the installer's among them), where the toolchain is at hand.
if [ -f "${VEK_SHARED:-../shared}/toolchains/qt6.4.2-mingw-w64.tar.xz" ]; then
  scripts/windows.sh
else
  echo "no ${VEK_SHARED:-../shared}/toolchains/qt6.4.2-mingw-w64.tar.xz: the Windows build is not checked"
fi
