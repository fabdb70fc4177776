#!/usr/bin/env bash
# The longest event-loop stall during a send to a department whose members are all online, from the
# click on "发 送" to the result box, and how long the send took.
#   bench/send_stall.sh [people (5000)] [runs (3)]
# VEK_BUILD_DIR names the build (default build/; the program is built there when missing).
# VEK_SEND_BASELINE=<commit> measures that commit's send beside this one, built once into
# <build>/send-baseline/ (a commit whose send page is reached as this program reaches it: from the
# widget-free core on).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=${VEK_BUILD_DIR:-build}
people=${1:-5000}
runs=${2:-3}
baseline=${VEK_SEND_BASELINE:-}

current=$build/bench/bench_send_stall
[ -x "$current" ] || cmake --build "$build" -j"$(nproc)" --target bench_send_stall >/dev/null

base=$build/send-baseline
if [ -n "$baseline" ]; then
  baseline=$(git rev-parse "$baseline")
  if [ ! -x "$base/build/bench/bench_send_stall" ] || [ "$(cat "$base/commit" 2>/dev/null)" != "$baseline" ] ||
     ! cmp -s bench/send_stall.cpp "$base/src/bench/send_stall.cpp"; then
    echo "building the send of $(git rev-parse --short "$baseline") into $base (once)" >&2
    rm -rf "$base/src"
    mkdir -p "$base/src"
    git archive "$baseline" | tar -x -C "$base/src"
    cp bench/send_stall.cpp "$base/src/bench/"
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S "$base/src" -B "$base/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
    cmake --build "$base/build" -j"$(nproc)" --target bench_send_stall >/dev/null
    echo "$baseline" > "$base/commit"
  fi
fi

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
run() {
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$runtime QT_LOGGING_RULES='qt.qpa.*=false' "$@" 2> >(grep -v -e 'This plugin does not support' >&2)
}
for i in $(seq "$runs"); do
  if [ -n "$baseline" ]; then
    echo "run $i, $(git rev-parse --short "$baseline"): $(run "$base/build/bench/bench_send_stall" "$people")"
  fi
  echo "run $i, $(git -C "$repo" rev-parse --short HEAD): $(run "$current" "$people")"
done
prefix=""
[ "$build" = build ] || prefix="VEK_BUILD_DIR=$build "
[ -z "$baseline" ] || prefix="${prefix}VEK_SEND_BASELINE=$(git rev-parse --short "$baseline") "
echo "reproduce: ${prefix}bench/send_stall.sh $people $runs"
