#!/usr/bin/env bash
# The upgrade of a 30 MB client through the update service, beside the same upgrade written directly
# (as p_vekupd does where no service is installed), under Wine with the Windows build of build-win/
# (scripts/windows.sh --build-only makes it). Each round puts the old client back in both folders,
# then times the direct write (vek_updprobe direct) and the request to the service (vek_updprobe call
# upgrade), the service stopped before it so that its start on demand counts too. Fails when the
# median through the service is more than 1.5 times the direct one, or when a figure cannot be true.
#
#   bench/service_upgrade.sh [rounds] [megabytes]      (default 5 rounds of 30 MB)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
megabytes=${2:-30}
out=$PWD/build-win
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
[ -f "$out/bin/vek_updsvc.exe" ] && [ -f "$out/build/tests/vek_updprobe.exe" ] || {
  echo "no Windows build: run scripts/windows.sh --build-only first" >&2
  exit 2
}
work=$(mktemp -d /tmp/vek-bench-svc.XXXXXX)
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT
winpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }

"$wine" wineboot -i >/dev/null 2>&1
"$wineserver" -w
service="$WINEPREFIX/drive_c/Program Files/Vekora"
direct="$WINEPREFIX/drive_c/direct"
mkdir -p "$service" "$direct"
cp -r "$out/bin/." "$service/"
cp -r "$out/bin/." "$direct/"
cp "$out/build/tests/vek_updprobe.exe" "$out/build/bin/vek_mkdb.exe" "$direct/"
"$wine" sc create VekoraUpdate binPath= "C:\\Program Files\\Vekora\\vek_updsvc.exe" >/dev/null

# The stored client: the build's client with bytes appended up to the size asked (an overlay, which
# Windows loads as it is), in the embedded main catalog the administrators' settings name.
(cd "$direct" && "$wine" vek_mkdb.exe --demo "$(winpath "$work/db")" >/dev/null)
big=$work/client-big.exe
python3 - "$out/bin/P_vekclient.exe" "$big" "$megabytes" <<'PY'
import os, sys
data = open(sys.argv[1], 'rb').read()
size = int(sys.argv[3]) * 1024 * 1024
open(sys.argv[2], 'wb').write(data + os.urandom(max(0, size - len(data))))
PY
sqlite3 "$work/db/vek.sqlite" "delete from tbl_soft; insert into tbl_soft (yhts, diff, soft) values ('bench', '', readfile('$big'));"
server="sqlite:$(winpath "$work/db/vek.sqlite")"
for folder in "$service" "$direct"; do printf '[plant]\r\nserver=%s\r\n' "$server" >"$folder/vekora.ini"; done
"$wine" reg add 'HKLM\software\VEK' /v ip /t REG_SZ /d "$server" /f >/dev/null

probe() { (cd "$direct" && "$wine" vek_updprobe.exe "$@" | tr -d '\r'); }
ms() { awk '/^ms / { print $2 }' <<<"$1"; }
directs=() services=()
echo "round  direct ms  service ms   ($megabytes MB, the service started on demand each round)"
for round in $(seq "$rounds"); do
  cp "$out/bin/P_vekclient.exe" "$service/P_vekclient.exe"
  cp "$out/bin/P_vekclient.exe" "$direct/P_vekclient.exe"
  "$wine" sc stop VekoraUpdate >/dev/null 2>&1 || true
  for _ in $(seq 50); do [ "$(probe svcstate VekoraUpdate)" = stopped ] && break; sleep 0.1; done
  d=$(probe direct "C:\\direct" "$server")
  s=$(probe call upgrade)
  for answer in "$d" "$s"; do
    grep -qF '"outcome":"upgraded"' <<<"$answer" || { echo "round $round did not upgrade: $answer" >&2; exit 1; }
  done
  cmp -s "$big" "$direct/P_vekclient.exe" && cmp -s "$big" "$service/P_vekclient.exe" ||
    { echo "round $round: a client differs from the stored one" >&2; exit 1; }
  dm=$(ms "$d") sm=$(ms "$s")
  ((dm > 0 && sm > 0)) || { echo "round $round: impossible times ($dm ms, $sm ms)" >&2; exit 1; }
  printf '%5d  %9d  %10d\n' "$round" "$dm" "$sm"
  directs+=("$dm") services+=("$sm")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
dmed=$(median "${directs[@]}") smed=$(median "${services[@]}")
ratio=$(awk -v s="$smed" -v d="$dmed" 'BEGIN { printf "%.2f", s / d }')
echo "median: direct $dmed ms, through the service $smed ms: $ratio x (at most 1.50)"
awk -v r="$ratio" 'BEGIN { exit !(r <= 1.5) }'
