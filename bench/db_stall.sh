#!/usr/bin/env bash
# The window's longest stall and the time to each action's message while the database does not answer
# at once: another process's lock, a slow send, an ODBC server that never answers (bench_db_stall's
# header says how). Needs a build (scripts/build.sh; another build folder with VEK_BUILD_DIR); the
# silent server needs FreeTDS's ODBC driver (tdsodbc, installed when missing) and Qt's ODBC plugin.
#   bench/db_stall.sh [lock] [slow] [silent]      (all three when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VEK_BUILD_DIR:-build}
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(lock slow silent)
program=$PWD/$build/bench/bench_db_stall
[ -x "$program" ] || cmake --build "$build" -j"$(nproc)" --target bench_db_stall >/dev/null
if [[ " ${cases[*]} " == *" silent "* ]] && ! odbcinst -q -d 2>/dev/null | grep -q FreeTDS; then
  source scripts/packages.sh
  install_missing_packages tdsodbc unixodbc libqt6sql6-odbc
fi
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
status=0
for c in "${cases[@]}"; do
  (cd "$runtime" && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$runtime "$program" "$c") \
    2> >(grep -v -e 'This plugin does not support' -e 'systemTrayWindowChanged' -e QStandardPaths >&2) || status=1
done
prefix=""
[ "$build" = build ] || prefix="VEK_BUILD_DIR=$build "
echo "reproduce: ${prefix}bench/db_stall.sh ${cases[*]}"
exit $status
