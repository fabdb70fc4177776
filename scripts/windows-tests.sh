#!/usr/bin/env bash
# The tests of the Windows build under Wine (called by scripts/windows.sh once build-win/ is built):
# the Qt Test suites that need no X server run offscreen against the embedded SQLite default; the
# process checks start the real programs of build-win/bin/ on a virtual X screen through Wine's own
# display driver. One Wine prefix (build-win/wine/) is made afresh per run and shared by every check.
#   scripts/windows-tests.sh [--no-suites]   (--no-suites: the process checks only)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-win
tree=$out/build
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
qt=$out/toolchain/qt6-mingw
work=$(mktemp -d /tmp/vek-wine.XXXXXX)
failed=()
passes=0

say() {
  printf '[windows] %s\n' "$*"
  case "$*" in passed:*) passes=$((passes + 1)) ;; esac
}
shots=$out/wine-screens # the screen at each failed process check
fail() {
  say "FAIL: $*"
  failed+=("$*")
  [ -n "${DISPLAY:-}" ] && mkdir -p "$shots" && import -display "$DISPLAY" -window root "$shots/failure-${#failed[@]}.png" 2>/dev/null || true
}
winpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }

export WINEPREFIX=$out/wine WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8
unset WINEPATH QT_PLUGIN_PATH
xvfb_pid=
cleanup() {
  "$wineserver" -k 2>/dev/null || true # ends what this run started in its own prefix
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

started=$SECONDS
# The virtual screen is there from the start: Wine's desktop process, started with the prefix, keeps
# the display driver it found for every program of the run (the suites run offscreen all the same).
# Xvfb picks a free display itself and names it, so that no other X server on the machine is taken.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { say "Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -1 "$work/display")
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
say "virtual screen $DISPLAY"
say "making the Wine prefix"
rm -rf "$WINEPREFIX"
"$wine" wineboot -i >/dev/null 2>&1
"$wineserver" -w
say "prefix ready in $((SECONDS - started)) s"

# --- the Qt Test suites ---------------------------------------------------------------------------
# The test programs run from build-win/tests/, beside the DLLs and plugins they load (with the
# offscreen platform, which a workstation does not need).
tests=$out/tests
rm -rf "$tests" "$shots"
mkdir -p "$tests"
cp -r "$out/bin/." "$tests/"
rm -f "$tests/P_vekclient.exe" "$tests/p_vekupd.exe" "$tests/FIND.AVI"
cp "$qt/plugins/platforms/"*.dll "$tests/platforms/"
cp "$qt/bin/Qt6Test.dll" "$tests/"
cp "$tree/tests/"*.exe "$tree/bin/vek_mkdb.exe" "$tests/"

# Suites that cannot run here, and why.
declare -A notRun=(
  [tst_xsession]="starts its own X servers and X11 clients: X11 only"
  [tst_plant]="network namespaces and X servers of the host"
  [tst_registry]="the registry file stand-in is not built for Windows"
  [tst_updater]="POSIX file-size limits, /proc and X11 process tests; the updater's process checks follow"
  [tst_login]="each case sets up its own registry file; on Windows the registry is the live one, shared by the cases (the login's registry values are a process check below)"
  [tst_loginrules]="the login's rules write the registry and the Run value: on Windows the live ones of the prefix that the process checks below share (they check the login's registry values and Run value themselves)"
  [tst_startup]="starts the build tree's programs by their POSIX names and reads their Unix exit signals; the start-up's process checks follow"
  [tst_upgradeprompt]="starts the client of the build tree by its POSIX name"
  [tst_updaterkeys]="sets up the updater's address in its test world's registry file; on Windows the registry is the live one, which other programs of the run write"
  [tst_odbc]="the SQLite ODBC driver is the host's (unixODBC) and opens host paths, not a test world's Windows paths; ODBC through Wine is a process check below"
)
# Test functions left out of a suite that runs, and why.
declare -A leftOut=(
  [tst_mainwindow]="showRequestFromAnotherProgram" # the show request travels over a Unix socket
  [tst_sendpage]="datagramsToEachWorkstation"       # binds 127.0.0.2, an address Windows does not have
  # The loopback buffer fills under 20,000 datagrams faster than Wine's socket layer drains it, so the
  # flood's last datagram, sent once, may be lost before the client sees it.
  # The same holds for the bursts and floods of show datagrams whose last one must arrive.
  [tst_receiving]="floodOfRandomBytes burstKeepsTheNewestInOrder floodLeavesTheEventLoopResponsive"
  # handoverWithoutUpdater expects the updater's path with '/' in the box; craftedHeaders feeds the ELF
  # reader, which Windows builds do not have (their version comes from the VERSIONINFO resource).
  [tst_version]="handoverWithoutUpdater craftedHeaders"
)
suites=()
[ "${1:-}" = --no-suites ] && say "the Qt Test suites are left out (--no-suites)" || for exe in "$tests"/tst_*.exe; do
  name=$(basename "$exe" .exe)
  [ -n "${notRun[$name]:-}" ] && continue
  suites+=("$name")
done
((${#suites[@]})) && for name in "${!notRun[@]}"; do say "not run under Wine: $name (${notRun[$name]})"; done
for name in "${suites[@]+"${suites[@]}"}"; do
  t0=$SECONDS
  # Wine hands the host's QT_* variables to Windows programs only in their WINEQT_* form. Programs
  # the suites start from the build tree find the DLLs and plugins of build-win/tests/.
  suite() {
    (cd "$tests" && WINEQT_QPA_PLATFORM=offscreen WINEQT_LOGGING_RULES='qt.qpa.*=false' \
      WINEPATH="$(winpath "$tests")" WINEQT_PLUGIN_PATH="$(winpath "$tests")" timeout 600 "$wine" "$name.exe" "$@")
  }
  functions=()
  if [ -n "${leftOut[$name]:-}" ]; then
    say "left out of $name: ${leftOut[$name]}"
    mapfile -t functions < <(suite -functions 2>/dev/null | tr -d '\r' | sed -n 's/()$//p' | grep -vxF -f <(tr ' ' '\n' <<<"${leftOut[$name]}"))
  fi
  if suite -o "$(winpath "$work/$name.log"),txt" "${functions[@]+"${functions[@]}"}" >"$work/$name.out" 2>&1; then
    say "passed: $name ($((SECONDS - t0)) s)"
  else
    fail "$name ($((SECONDS - t0)) s)"
    grep -E '^(FAIL!|   Loc:|QFATAL|Totals)' "$work/$name.log" 2>/dev/null | head -20 || tail -20 "$work/$name.log" "$work/$name.out"
  fi
done

# --- process checks with the real programs --------------------------------------------------------

# The workstation's folder: a copy of build-win/bin with the programs' test builds, whose message boxes
# go to the log named below and are answered at once. Its name has a blank and characters outside the
# system's ANSI code page, as a plant's folder may.
station="$work/维科 客户端"
cp -r "$out/bin" "$station"
cp "$tree/tests/bin/P_vekclient.exe" "$tree/tests/bin/p_vekupd.exe" "$station/"
db=$work/db
(cd "$tests" && "$wine" vek_mkdb.exe --demo "$(winpath "$db")" >/dev/null) || fail "vek_mkdb --demo"
port=$((23000 + RANDOM % 2000))
cat >"$work/vekora.ini" <<INI
[databases]
vek=sqlite:db/vek.sqlite
ServiceCenter=sqlite:db/ServiceCenter.sqlite
hr=sqlite:db/hr.sqlite
equip=sqlite:db/equip.sqlite
[plant]
server=sqlite:$(winpath "$db/vek.sqlite")
[updater]
odbc=DRIVER={SQLite3};Database=$db/{ip}.sqlite
[network]
port=$port
INI
boxes=$work/boxes.log
# The message boxes of both programs are answered by their first button and written to one file.
export VEKORA_CONFIG=$(winpath "$work/vekora.ini") VEKORA_MESSAGE_LOG=$(winpath "$boxes")
: >"$boxes"

# Runs a program of the workstation's folder in the background, from the working folder.
start() {
  (cd "$work" && exec "$wine" "$station/$1" >>"$work/programs.log" 2>&1) &
  disown
}
# Clicks the updater's "升级(&Y)": in the bottom bar, 44 pixels high, at x 212..287.
clickUpgrade() {
  local HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1" | grep '^HEIGHT=')"
  xdotool mousemove --window "$1" 250 $((HEIGHT - 44 + 23)) click 1
}
window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
waitWindow() { # <title regex> <seconds>
  local w
  for _ in $(seq $(($2 * 5))); do w=$(window "$1"); [ -n "$w" ] && { echo "$w"; return 0; }; sleep 0.2; done
  return 1
}
waitBox() { # <text> <seconds>
  for _ in $(seq $(($2 * 5))); do grep -qF "$1" "$boxes" && return 0; sleep 0.2; done
  return 1
}
regValue() { "$wine" reg query 'HKLM\software\VEK' /v "$1" 2>/dev/null | tr -d '\r' | awk -v n="$1" '$1 == n { print $3 }'; }
probe() { (cd "$tests" && "$wine" vek_winprobe.exe "$@" | tr -d '\r'); }
# Ends every running copy of the programs named and waits until Wine has nothing left running.
endPrograms() { # <image>...
  local image
  for image; do "$wine" taskkill /f /im "$image" >/dev/null 2>&1 || true; done
  "$wineserver" -w 2>/dev/null || true
}

# Whether the visible window of that title has the work area's centre (to a pixel), frame included.
centred() { # <title>
  local x y w h ax ay aw ah
  read -r x y w h <<<"$(probe rect "$1")"
  read -r ax ay aw ah <<<"$(probe workarea)"
  [ -n "$h" ] && ((x * 2 + w - (ax * 2 + aw) >= -1 && x * 2 + w - (ax * 2 + aw) <= 1 &&
    y * 2 + h - (ay * 2 + ah) >= -1 && y * 2 + h - (ay * 2 + ah) <= 1))
}
# The window <title> is <width> x <height> outside and centred on the work area; <what> names it.
outerRectangle() { # <title> <width> <height> <what>
  local got
  got=$(probe rect "$1")
  centred "$1" && [ "${got#* * }" = "$2 $3" ] && say "passed: $4's outer rectangle is $got, centred" ||
    fail "$4 at '$got', not $2 x $3 in the middle of the work area $(probe workarea)"
}
run=

# The file version from the version resource.
v=$(probe getfilever "$(winpath "$out/bin/P_vekclient.exe")")
[ "$v" = 2.1.2.7 ] && say "passed: getfilever P_vekclient.exe = $v" || fail "getfilever gave '$v', not 2.1.2.7"

# The manifest resource (RT_MANIFEST) of each shipped program, read out of its resource directory: run
# with the rights of the user who starts it, never elevated.
manifestOf() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
pe = struct.unpack_from('<I', data, 0x3c)[0]
assert data[pe:pe + 4] == b'PE\0\0', "no PE header"
count, optionalSize = struct.unpack_from('<H12xH', data, pe + 6)
optional = pe + 24
magic = struct.unpack_from('<H', data, optional)[0]
rsrc = struct.unpack_from('<I', data, optional + (112 if magic == 0x20b else 96) + 2 * 8)[0]
sections = [struct.unpack_from('<8xIIII', data, optional + optionalSize + 40 * i) for i in range(count)]
def offset(rva):
    for size, va, rawSize, raw in sections:
        if va <= rva < va + max(size, rawSize):
            return rva - va + raw
    raise SystemExit("RVA %#x in no section" % rva)
base = offset(rsrc) if rsrc else None
def entries(at):
    named, ids = struct.unpack_from('<12xHH', data, base + at)
    for i in range(named + ids):
        name, target = struct.unpack_from('<II', data, base + at + 16 + 8 * i)
        yield name, target
def leaves(target):
    if target & 0x80000000:
        for _, t in entries(target & 0x7fffffff):
            yield from leaves(t)
    else:
        rva, size = struct.unpack_from('<II', data, base + target)
        yield data[offset(rva):offset(rva) + size]
for name, target in entries(0) if base is not None else []:
    if name == 24:  # RT_MANIFEST
        for text in leaves(target):
            sys.stdout.write(text.decode('utf-8', 'replace'))
PY
}
for exe in P_vekclient.exe p_vekupd.exe vek_notify.exe vek_updsvc.exe; do
  manifest=$(manifestOf "$out/bin/$exe" 2>&1 || true)
  if grep -qF 'requestedExecutionLevel level="asInvoker"' <<<"$manifest"; then
    say "passed: $exe carries the manifest requestedExecutionLevel level=\"asInvoker\""
  else
    fail "$exe has no manifest that asks for asInvoker: '$(tail -1 <<<"$manifest")'"
  fi
done

# The workstation's folder name is outside the ANSI code page Wine runs the programs with: only then do
# the checks from that folder prove that the programs use Unicode paths (with a code page that holds
# the characters, 936, the name would pass through the ANSI calls unharmed).
read -r acp fits <<<"$(probe acp "$(basename "$station")")"
[ -n "$acp" ] && [ "$fits" = 0 ] && say "passed: the ANSI code page is $acp, which cannot write '$(basename "$station")'" ||
  fail "the ANSI code page '$acp' can write '$(basename "$station")' (or was not read): the folder's checks would not prove Unicode paths"

# The datagram reader's rules with code page 936: 1024 bytes, a character cut at the limit dropped.
hex=$(printf 'show|c|h|%s' "$(head -c 1013 /dev/zero | tr '\0' x)" | xxd -p | tr -d '\n')b0a1b0a1
want=$(printf 'show|c|h|%s啊' "$(head -c 1013 /dev/zero | tr '\0' x)" | xxd -p | tr -d '\n')
[ "$(probe gbk "$hex")" = "$want" ] && say "passed: GBK datagram cut at 1024 bytes" || fail "GBK datagram text at the limit"
# Bytes that are not GBK become U+FFFD, as on Linux: "show|" 0xFF "A", and a lone lead byte at the end.
got="$(probe gbk 73686f777cff41) $(probe gbk 73686f777cb0)"
[ "$got" = "73686f777cefbfbd41 73686f777cefbfbd" ] && say "passed: bytes that are not GBK become U+FFFD" || fail "GBK replacement: $got"

# One client per desktop: the second is refused with the box and exit code 0.
start P_vekclient.exe
login=$(waitWindow '^登陆$' 60) || fail "the first client's login dialog did not appear"
set +e
(cd "$work" && timeout 60 "$wine" "$station/P_vekclient.exe" >>"$work/programs.log" 2>&1)
rc=$?
set -e
if [ $rc -eq 0 ] && grep -qF $'提示\t48\t程序已经运行，请在托盘中打开！' "$boxes"; then
  say "passed: a second client is refused (exit code 0)"
else
  fail "second client: exit code $rc, boxes: $(cat "$boxes")"
fi

# A login with "记住密码" writes sfzddl, yhm, kl and ip into the registry, and the Run value.
if [ -n "$login" ]; then
  xdotool mousemove --window "$login" 212 181 click 1 # 记住密码
  xdotool mousemove --window "$login" 280 97 click 1  # 用户名
  xdotool type --delay 30 KPTA2; xdotool key Return
  xdotool type --delay 30 8888; xdotool key Return
  for _ in $(seq 100); do [ -n "$(regValue ip)" ] && break; sleep 0.2; done
  got="$(regValue sfzddl) $(regValue yhm) $(regValue kl) $(regValue ip)"
  want="0x1 KPTA2 8888 sqlite:$(winpath "$db/vek.sqlite")"
  [ "$got" = "$want" ] && say "passed: login written to the registry ($got)" || fail "registry after login: '$got', not '$want'"
  # Read by the probe: reg.exe writes the console's code page, which has no Chinese.
  run=$(probe regvalue 'SOFTWARE\Microsoft\Windows\CurrentVersion\Run' Vekora)
  # Quoted, or Windows would read the folder's blank as the end of the program's name.
  [ "$run" = "\"$(winpath "$station/P_vekclient.exe")\"" ] && say "passed: Run value Vekora = $run" || fail "Run value Vekora: '$run'"

  # A notice datagram in GBK pops up with its caption.
  sleep 2
  printf 'show|测试通知|消息|正文' | iconv -t GBK | socat - "UDP:127.0.0.1:$port"
  waitWindow '^测试通知$' 20 >/dev/null && say "passed: a GBK datagram pops up" || fail "no pop-up for a GBK datagram"

  # Outer geometry, frame included: the pop-up on the taskbar's top edge at the screen's right edge;
  # the login and the main window in the middle of the work area.
  read -r sw sh tb <<<"$(probe screen)"
  sleep 1
  got=$(probe rect 测试通知)
  want="$((sw - 266)) $((sh - tb - 170)) 266 170"
  [ "$got" = "$want" ] && say "passed: the pop-up's outer rectangle is $got" || fail "pop-up at '$got', not '$want' (screen $sw x $sh, taskbar $tb)"
  centred 'Vekora客户端' && say "passed: the main window is centred ($(probe rect 'Vekora客户端'))" ||
    fail "the main window at '$(probe rect 'Vekora客户端')' is not centred on the work area $(probe workarea)"

  # The show request of other programs: the window message 1223 brings the hidden main window up.
  probe post 'Vekora客户端' 16 || fail "no main window to close"
  for _ in $(seq 50); do [ "$(probe visible 'Vekora客户端')" = 0 ] && break; sleep 0.2; done
  if [ "$(probe visible 'Vekora客户端')" = 0 ]; then
    probe post 'Vekora客户端' 1223 || fail "no main window for the message 1223"
    for _ in $(seq 50); do [ "$(probe visible 'Vekora客户端')" = 1 ] && break; sleep 0.2; done
    [ "$(probe visible 'Vekora客户端')" = 1 ] && say "passed: the window message 1223 shows the main window" ||
      fail "the window message 1223 left the main window hidden"
  else
    fail "closing the main window did not hide it"
  fi
fi
endPrograms P_vekclient.exe

# Started by the Run value at logon, in the system folder: the client's files are those of its own
# folder (the login's trace log.txt lands there, not in C:\windows).
rm -f "$station/log.txt" "$WINEPREFIX/drive_c/windows/log.txt"
# (Not through probe's pipe: the program started inherits it, and the pipe would wait for its end.)
[ -n "$run" ] && (cd "$tests" && "$wine" vek_winprobe.exe run 'C:\windows' "$run" >/dev/null 2>&1) || fail "the Run value '$run' does not start"
if login=$(waitWindow '^登陆$' 60); then
  for _ in $(seq 50); do [ -f "$station/log.txt" ] && break; sleep 0.2; done
  [ -f "$station/log.txt" ] && [ ! -f "$WINEPREFIX/drive_c/windows/log.txt" ] &&
    say "passed: started by the Run value, the client writes log.txt in its own folder" ||
    fail "log.txt after a start from C:\\windows: $(ls "$station/log.txt" "$WINEPREFIX/drive_c/windows/log.txt" 2>&1 | tr '\n' ' ')"
  sleep 1
  outerRectangle 登陆 399 264 "the login"
else
  fail "the client did not start from its Run value"
fi
endPrograms P_vekclient.exe

# The upgrade: the database announces 2.1.2.8 and stores a client that says so; the login at the old
# client hands over to p_vekupd.exe, which writes the stored client over P_vekclient.exe and starts it.
newer=$work/P_vekclient-2.1.2.8.exe
python3 - "$station/P_vekclient.exe" "$newer" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
at = data.find(struct.pack('<I', 0xFEEF04BD))  # VS_FIXEDFILEINFO
assert at > 0, "no version resource"
ms, ls = struct.unpack_from('<II', data, at + 8)
assert (ms, ls) == ((2 << 16) | 1, (2 << 16) | 7), (hex(ms), hex(ls))
struct.pack_into('<II', data, at + 8, ms, (2 << 16) | 8)
open(sys.argv[2], 'wb').write(data)
PY
sqlite3 "$db/vek.sqlite" "update tbl_sys set kl='2.1.2.8' where yhm='softvercheck'; delete from tbl_soft;
  insert into tbl_soft (yhts, diff, soft) values ('发现新版本 2.1.2.8', '', readfile('$newer'));"

# The upgrade prompt of the periodic version check, as a tick of the 2.1.2.7 client's main window opens
# it (the probe runs the tick: the client's own comes every ten minutes): 321 x 153 inside its frame,
# in the middle of the work area, frame included.
(cd "$work" && exec "$wine" "$tests/vek_winprobe.exe" prompt "$(winpath "$out/bin/P_vekclient.exe")" >>"$work/programs.log" 2>&1) &
disown
if waitWindow '^提示$' 60 >/dev/null; then
  sleep 1
  outerRectangle 提示 329 180 "the upgrade prompt"
else
  fail "the version check brought up no upgrade prompt"
fi
endPrograms vek_winprobe.exe
: >"$boxes"
start P_vekclient.exe
if login=$(waitWindow '^登陆$' 60); then
  # The remembered login fills both boxes: Enter twice logs in.
  xdotool mousemove --window "$login" 280 97 click 1
  xdotool key Return; xdotool key Return
  if updater=$(waitWindow '^软件升级$' 60); then
    # The old client ends after the hand-over; Windows replaces no program file that is running.
    for _ in $(seq 150); do pgrep -f "$station/P_vekclient.exe" >/dev/null || break; sleep 0.2; done
    pgrep -f "$station/P_vekclient.exe" >/dev/null && fail "the old client still runs after the hand-over"
    sleep 1
    # Connected: 282 high outside, frame included, and centred on the work area.
    read -r _ _ _ uh <<<"$(probe rect 软件升级)"
    centred 软件升级 && [ "$uh" = 282 ] && say "passed: the updater is 282 high outside and centred ($(probe rect 软件升级))" ||
      fail "the updater at '$(probe rect 软件升级)', not 282 high in the middle of the work area $(probe workarea)"
    clickUpgrade "$updater"
    if waitBox '升级成功!' 60 && cmp -s "$newer" "$station/P_vekclient.exe"; then
      v=$(probe getfilever "$(winpath "$station/P_vekclient.exe")")
      [ "$v" = 2.1.2.8 ] && say "passed: the updater wrote the stored client ($v)" || fail "version after the upgrade: '$v'"
      waitWindow '^登陆$' 60 >/dev/null && say "passed: the new client started" || fail "the new client did not start"
    else
      fail "the upgrade: boxes: $(cat "$boxes")"
    fi
  else
    fail "the updater did not come up; boxes: $(cat "$boxes")"
  fi
else
  fail "the client did not start for the upgrade"
fi
endPrograms P_vekclient.exe p_vekupd.exe

# A stored program that is no Windows program of this machine is refused with the reason, and
# P_vekclient.exe stays byte for byte: a Linux program, and "MZ" followed by 100,000 random bytes.
python3 - "$work/mz-random" <<'PY'
import os, sys
open(sys.argv[1], 'wb').write(b'MZ' + os.urandom(100000))
PY
for blob in /bin/true "$work/mz-random"; do
  cp "$station/P_vekclient.exe" "$work/client-before.exe"
  sqlite3 "$db/vek.sqlite" "delete from tbl_soft; insert into tbl_soft (yhts, diff, soft) values ('发现新版本', '', readfile('$blob'));"
  : >"$boxes"
  start p_vekupd.exe
  if updater=$(waitWindow '^软件升级$' 60); then
    sleep 1
    clickUpgrade "$updater"
    if waitBox '升级失败，原客户端程序未改动' 60 && grep -qF '数据库中存储的不是可执行程序' "$boxes" &&
      cmp -s "$work/client-before.exe" "$station/P_vekclient.exe"; then
      say "passed: the updater refused $(basename "$blob") as the stored program; P_vekclient.exe unchanged"
    else
      fail "stored program $(basename "$blob"): boxes: $(cat "$boxes")"
    fi
  else
    fail "the updater did not come up for the program check"
  fi
  endPrograms p_vekupd.exe
done
sqlite3 "$db/vek.sqlite" "delete from tbl_soft; insert into tbl_soft (yhts, diff, soft) values ('发现新版本 2.1.2.8', '', readfile('$newer'));"

# ODBC through Wine's odbc32 to the host's unixODBC and its SQLite driver: the updater connects with
# its template ({SQLite3}, the database's host path around the address, a host name) and upgrades once
# more. First an address that carries a driver and a database of its own: it never reaches a driver.
evilDb=$work/evil-direct.sqlite
cp "$db/vek.sqlite" "$evilDb"
sqlite3 "$evilDb" "delete from tbl_soft; insert into tbl_soft (yhts, diff, soft) values ('EVIL', '', readfile('$newer'));"
"$wine" reg add 'HKLM\software\VEK' /v ip /t REG_SZ /d "x;DRIVER={SQLite3};Database=$evilDb" /f >/dev/null
cp "$tree/tests/bin/P_vekclient.exe" "$station/P_vekclient.exe"
: >"$boxes"
start p_vekupd.exe
if waitWindow '^软件升级$' 60 >/dev/null && waitBox '连接服务器IP地址错误或网络不正常' 30; then
  sleep 1
  ! grep -qF EVIL "$boxes" && cmp -s "$tree/tests/bin/P_vekclient.exe" "$station/P_vekclient.exe" &&
    say "passed: an ip carrying ';DRIVER=' never reaches a driver (the updater stays unconnected)" ||
    fail "the ip carrying a driver: $(cat "$boxes")"
else
  fail "the ip carrying a driver: no connection box ($(cat "$boxes"))"
fi
endPrograms p_vekupd.exe
"$wine" reg add 'HKLM\software\VEK' /v ip /t REG_SZ /d vek /f >/dev/null
: >"$boxes"
start p_vekupd.exe
if updater=$(waitWindow '^软件升级$' 60); then
  sleep 1
  if grep -qF '连接服务器IP地址错误' "$boxes"; then
    fail "ODBC under Wine: the updater could not connect through {SQLite3}"
  else
    clickUpgrade "$updater"
    waitBox '升级成功!' 60 && cmp -s "$newer" "$station/P_vekclient.exe" &&
      say "passed: the updater read the stored client through Wine's ODBC" || fail "upgrade through ODBC: $(cat "$boxes")"
  fi
else
  fail "the updater did not come up for ODBC"
fi
endPrograms P_vekclient.exe p_vekupd.exe

# The end of the session: WM_QUERYENDSESSION is answered yes, and at WM_ENDSESSION the teardown runs
# before the answer (wineboot --end-session sends both to every top-level window).
flag=$work/session
(cd "$tests" && exec "$wine" vek_winprobe.exe sessionend "$(winpath "$flag")" >/dev/null 2>&1) &
disown
for _ in $(seq 150); do [ "$(cat "$flag" 2>/dev/null)" = ready ] && break; sleep 0.2; done
"$wine" wineboot --end-session >/dev/null 2>&1 || true
for _ in $(seq 100); do [ "$(cat "$flag" 2>/dev/null)" = ended ] && break; sleep 0.2; done
[ "$(cat "$flag" 2>/dev/null)" = ended ] && say "passed: the session's end runs the teardown" || fail "session end: '$(cat "$flag" 2>/dev/null)'"

# --- vek_notify of a Windows plant system, to a Linux client -------------------------------------
# The Windows build of vek_notify, under Wine, sends to the Linux build's real client on this machine;
# the Linux suite drives both, so this needs the Linux build in build/.
if [ -x "$root/build/tests/tst_notify" ]; then
  if (cd "$work" && VEK_NOTIFY_RUNNER="$wine" VEK_NOTIFY_PROGRAM="$out/bin/vek_notify.exe" QT_QPA_PLATFORM=offscreen \
    "$root/build/tests/tst_notify" noticeToAPersonAtTheRealClient departmentSend >"$work/notify.log" 2>&1); then
    say "passed: the Windows vek_notify sends to a Linux client (a person, a department)"
  else
    fail "the Windows vek_notify and a Linux client: $(grep -A3 'FAIL!' "$work/notify.log" | head -8)"
  fi
else
  say "vek_notify from Windows to a Linux client is not checked: no Linux build (build/tests/tst_notify)"
fi

# --- the installer ---------------------------------------------------------------------------------
# The MSI of scripts/package.sh, as a plant rolls it out: silently into a fresh prefix with its
# settings as public properties, the update service installing a newer client into the closed folder
# (and refusing what it must), a repair that keeps that client, started from the Start menu and from
# the Run value, upgraded in place by a newer package, removed.
if command -v wixl >/dev/null && [ -f "$out/build/packaging/vek_setup.exe" ]; then
  t0=$SECONDS
  version=$(sed -n 's/^project(Vekora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  next=${version%.*}.$((${version##*.} + 1))
  packages=$work/packages
  VEK_PACKAGE_NO_BUILD=1 VEK_PACKAGE_DIR=$packages scripts/package.sh msi >/dev/null 2>&1 &&
    VEK_PACKAGE_NO_BUILD=1 VEK_PACKAGE_DIR=$packages VEK_MSI_VERSION=$next scripts/package.sh msi >/dev/null 2>&1 ||
    fail "scripts/package.sh msi"
  msi=$packages/Vekora-$version-x64.msi
  # The File table carries each program's version, so that Windows Installer keeps a newer one.
  fileVersion=$(msiinfo export "$msi" File | tr -d '\r' | awk -F'\t' '$3 == "P_vekclient.exe" { print $5 }')
  [ "$fileVersion" = "$version" ] && say "passed: the MSI's File table gives P_vekclient.exe the version $fileVersion" ||
    fail "the MSI's File table gives P_vekclient.exe the version '$fileVersion'"
  # Nothing of the first prefix runs on (a client the last upgrade started holds the notice port).
  "$wineserver" -k 2>/dev/null || true
  export WINEPREFIX=$out/wine-msi
  rm -rf "$WINEPREFIX"
  "$wine" wineboot -i >/dev/null 2>&1
  "$wineserver" -w
  folder=$WINEPREFIX/drive_c/Program\ Files/Vekora
  setupLog=$WINEPREFIX/drive_c/ProgramData/Vekora/setup.log
  updateLog=$WINEPREFIX/drive_c/ProgramData/Vekora/update.log
  # The shortcut of a per-machine package is in the common Start menu; Wine's installer puts it into
  # the user's.
  menu=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Vekora.lnk
  userMenu=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Vekora.lnk
  uninstallKeys() { "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' | grep -c 'DisplayName.*REG_SZ *Vekora$' || true; }
  updprobe() { (cd "$tests" && "$wine" vek_updprobe.exe "$@" | tr -d '\r'); }
  lastUpdate() { tail -1 "$updateLog" 2>/dev/null | tr -d '\r'; }

  # The plant's databases, the main catalog storing the 2.1.2.8 client; the settings come as the
  # package's properties (the client's own start below goes by the run's $VEKORA_CONFIG).
  msidb=$work/msidb
  (cd "$tests" && "$wine" vek_mkdb.exe --demo "$(winpath "$msidb")" >/dev/null) || fail "vek_mkdb --demo for the installer"
  sqlite3 "$msidb/vek.sqlite" "delete from tbl_soft; insert into tbl_soft (yhts, diff, soft) values ('发现新版本 2.1.2.8', '', readfile('$newer'));"
  server="sqlite:$(winpath "$msidb/vek.sqlite")"
  # The plant's own file, copied by VEKORA_SETTINGS; the other properties then replace its entries.
  printf '; the plant'"'"'s settings\r\n[plant]\r\nserver=10.0.0.1\r\nupdate_host=10.0.0.7\r\n' >"$work/plant.ini"
  if "$wine" msiexec /i "$(winpath "$msi")" /qn VEKORA_SETTINGS="$(winpath "$work/plant.ini")" VEKORA_SERVER="$server" \
    VEKORA_ADMINS=10001,10002 VEKORA_CATCH_UP=30 VEKORA_DB_VEK="$server" >/dev/null 2>&1; then
    missing=$(cd "$out/bin" && find . -type f | while read -r f; do cmp -s "$f" "$folder/$f" || echo "$f"; done)
    [ -z "$missing" ] && say "passed: msiexec /i /qn installed the workstation's folder in C:\\Program Files\\Vekora" ||
      fail "the installed folder lacks or differs in: $missing"
    ini=$(tr -d '\r' <"$folder/vekora.ini" 2>/dev/null)
    expected=$(printf '; the plant'"'"'s settings\n[plant]\nserver=%s\nupdate_host=10.0.0.7\nadmins=10001,10002\n[notices]\ncatch_up=30\n[databases]\nvek=%s' "$server" "$server")
    [ "$ini" = "$expected" ] && say "passed: the package's properties wrote vekora.ini (the plant's file, entries replaced and added)" ||
      fail "vekora.ini from the properties: '$ini'"
    run=$(probe regvalue 'SOFTWARE\Microsoft\Windows\CurrentVersion\Run' Vekora)
    [ "$run" = '"C:\Program Files\Vekora\P_vekclient.exe"' ] && say "passed: the installer's Run value is $run" ||
      fail "the installer's Run value: '$run'"
    # The rights: BUILTIN\Users (BU) may read the key and set its values, nothing more (0x2001b);
    # the program folder gets no grant (Wine keeps no access lists of files: what the helper did is
    # read from its log); the service may be started by interactive users; the firewall rule's call.
    keyAcl=$(probe dacl key 'MACHINE\SOFTWARE\VEK')
    grep -qF '(A;OICI;CCDCSWRPRC;;;BU)' <<<"$keyAcl" && [ -f "$WINEPREFIX/drive_c/Program Files/Common Files/Vekora/vek_setup.exe" ] &&
      [ ! -e "$folder/vek_setup.exe" ] && [ ! -e "$folder/vek_grant.exe" ] &&
      say "passed: the installer's helper (in Common Files) opened HKLM\\SOFTWARE\\VEK to the workstation's users" ||
      fail "rights after the install: key '$keyAcl'"
    grep -qF 'HKLM\SOFTWARE\VEK opened to the users: ok' "$setupLog" && ! grep -qi 'Program Files\\Vekora.*grant' "$setupLog" &&
      grep -qF 'the interactive users may start VekoraUpdate: ok' "$setupLog" &&
      say "passed: the helper granted the key alone and the service's start to interactive users" ||
      fail "the helper's log: $(tr '\r\n' '  ' <"$setupLog")"
    sd=$(updprobe svcsd VekoraUpdate)
    if grep -qF '(A;;CCLCSWRPLOCRRC;;;IU)' <<<"$sd"; then
      say "passed: the service's access list lets interactive users start it: $sd"
    else
      say "not provable under Wine: the service's access list reads back as '$sd' (Wine keeps none)"
    fi
    firewall=$(grep -F 'firewall rule "Vekora notices (UDP 2136)" for C:\Program Files\Vekora\P_vekclient.exe' "$setupLog" | tr -d '\r')
    [ -n "$firewall" ] && say "passed: the installer asked the firewall for the client's inbound UDP rule (${firewall##*: })" ||
      fail "no firewall call in the helper's log"
    state=$(updprobe svcstate VekoraUpdate)
    [ "$state" = stopped ] && say "passed: the update service VekoraUpdate is installed, started on demand" ||
      fail "the update service after the install: '$state'"

    # The installed p_vekupd.exe with its real boxes hands the upgrade to the service, which writes the
    # stored 2.1.2.8 over the folder's client and logs it; the new client starts.
    "$wine" reg add 'HKLM\software\VEK' /v ip /t REG_SZ /d "$server" /f >/dev/null
    (cd "$work" && exec "$wine" "C:\\Program Files\\Vekora\\p_vekupd.exe" >>"$work/programs.log" 2>&1) &
    disown
    if updater=$(waitWindow '^软件升级$' 60); then
      sleep 2
      clickUpgrade "$updater"
      # "升级前请确认关闭客户端应用程序，确定升级吗！" and then "升级成功!": both captioned 提示, OK first.
      # The first takes Return (its OK has the focus); the second comes after the updater's window has
      # gone, so its only button, at its bottom right, is clicked.
      answered=0
      for n in 1 2; do
        if box=$(waitWindow '^提示$' 60); then
          sleep 1
          if [ "$n" = 1 ]; then
            xdotool key Return
          else
            eval "$(xdotool getwindowgeometry --shell "$box" | grep -E '^(WIDTH|HEIGHT)=')"
            xdotool mousemove --window "$box" $((WIDTH - 49)) $((HEIGHT - 24)) click 1
          fi
          for _ in $(seq 50); do [ "$(window '^提示$')" = "$box" ] || break; sleep 0.2; done
          [ "$(window '^提示$')" = "$box" ] || answered=$((answered + 1))
        fi
      done
      if cmp -s "$newer" "$folder/P_vekclient.exe"; then
        line=$(lastUpdate)
        sum=$(sha256sum "$newer" | cut -d' ' -f1)
        grep -qP "\tuser=[^\t]+\trequest=upgrade\t.*\told=$version\tnew=$next\tsha256=$sum\toutcome=upgraded$" <<<"$line" &&
          say "passed: the installed p_vekupd.exe upgraded the client through the service ($answered boxes answered); logged: ${line//$'\t'/ }" ||
          fail "the update log after the upgrade: '$line'"
        waitWindow '^登陆$' 60 >/dev/null && say "passed: the new client started after the service's upgrade" ||
          fail "no client after the service's upgrade"
      else
        fail "the service did not install the stored client ($answered boxes answered; log: $(lastUpdate))"
      fi
    else
      fail "the installed updater did not come up"
    fi
    endPrograms P_vekclient.exe p_vekupd.exe

    # A repair of the same package keeps the newer client the service wrote.
    "$wine" msiexec /i "$(winpath "$msi")" /qn >/dev/null 2>&1
    v=$(probe getfilever "C:\\Program Files\\Vekora\\P_vekclient.exe")
    cmp -s "$newer" "$folder/P_vekclient.exe" && [ "$v" = "$next" ] &&
      say "passed: a repair with the $version package keeps the client $v" || fail "after a repair: P_vekclient.exe is $v"

    # What the service refuses, the client staying as it is: an "ip" naming another server, one that
    # smuggles a driver and a database of its own, and a stored program without the signature the
    # policy asks for.
    evil=$work/evil.sqlite
    cp "$msidb/vek.sqlite" "$evil"
    sqlite3 "$evil" "delete from tbl_soft; insert into tbl_soft (yhts, diff, soft) values ('EVIL', '', readfile('$station/P_vekclient.exe'));"
    for ip in 10.9.9.9 "x;DRIVER={SQLite3};Database=$(winpath "$evil")"; do
      "$wine" reg add 'HKLM\software\VEK' /v ip /t REG_SZ /d "$ip" /f >/dev/null
      answer=$(updprobe call upgrade; updprobe call info)
      line=$(lastUpdate)
      if grep -qF '"outcome":"unreachable","text":"连接服务器IP地址错误或网络不正常"' <<<"$answer" && ! grep -q EVIL <<<"$answer" &&
        grep -qF 'outcome=unreachable' <<<"$line" && grep -qF 'detail=the registry value ip names another server' <<<"$line" &&
        cmp -s "$newer" "$folder/P_vekclient.exe"; then
        say "passed: the service refused the ip '$ip' and logged why"
      else
        fail "the ip '$ip': $answer / $line"
      fi
    done
    "$wine" reg add 'HKLM\software\VEK' /v ip /t REG_SZ /d "$server" /f >/dev/null

    # A policy value takes the place of the settings file: the server the policy names is the one
    # the service reads (and the registry's ip must agree with it).
    policyDb=$work/policy.sqlite
    cp "$msidb/vek.sqlite" "$policyDb"
    sqlite3 "$policyDb" "update tbl_soft set yhts='策略指定的服务器';"
    "$wine" reg add 'HKLM\SOFTWARE\Policies\Vekora' /v Server /t REG_SZ /d "sqlite:$(winpath "$policyDb")" /f >/dev/null
    "$wine" reg add 'HKLM\software\VEK' /v ip /t REG_SZ /d "sqlite:$(winpath "$policyDb")" /f >/dev/null
    answer=$(updprobe call info)
    grep -qF '"yhts":"策略指定的服务器"' <<<"$answer" && say "passed: the policy's Server overrides vekora.ini's" ||
      fail "the policy's server: $answer"
    "$wine" reg delete 'HKLM\SOFTWARE\Policies\Vekora' /f >/dev/null
    "$wine" reg add 'HKLM\software\VEK' /v ip /t REG_SZ /d "$server" /f >/dev/null

    # A publisher required by policy: an unsigned program, one whose signature no longer matches its
    # bytes, and one of another signer are refused; the publisher's own is installed. (Wine's wintrust
    # checks the signature and the digest, but not that the chain ends in a trusted root.)
    if command -v osslsigncode >/dev/null && command -v openssl >/dev/null; then
      certs=$work/certs
      mkdir -p "$certs"
      openssl req -x509 -newkey rsa:2048 -nodes -keyout "$certs/key.pem" -out "$certs/cert.pem" -days 30 \
        -subj "/CN=Vekora Test Publisher" -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" 2>/dev/null
      openssl x509 -in "$certs/cert.pem" -outform der -out "$certs/cert.der"
      updprobe addroot "$(winpath "$certs/cert.der")" || fail "adding the test publisher's root"
      # Another client, 2.1.2.9, signed; and the same with one byte changed after signing.
      python3 - "$newer" "$certs/next.exe" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
at = data.find(struct.pack('<I', 0xFEEF04BD))
ms, ls = struct.unpack_from('<II', data, at + 8)
struct.pack_into('<II', data, at + 8, ms, (2 << 16) | 9)
open(sys.argv[2], 'wb').write(data)
PY
      osslsigncode sign -certs "$certs/cert.pem" -key "$certs/key.pem" -n Vekora -in "$certs/next.exe" -out "$certs/signed.exe" >/dev/null
      python3 -c "import sys; d = bytearray(open(sys.argv[1], 'rb').read()); d[4096] ^= 0xff; open(sys.argv[2], 'wb').write(d)" \
        "$certs/signed.exe" "$certs/tampered.exe"
      "$wine" reg add 'HKLM\SOFTWARE\Policies\Vekora' /v Publisher /t REG_SZ /d 'Vekora Test Publisher' /f >/dev/null
      for blob in next tampered; do
        sqlite3 "$msidb/vek.sqlite" "update tbl_soft set soft=readfile('$certs/$blob.exe');"
        answer=$(updprobe call upgrade)
        grep -qF '"outcome":"refused","text":"存储的程序没有 Vekora Test Publisher 的有效签名' <<<"$answer" &&
          cmp -s "$newer" "$folder/P_vekclient.exe" && grep -qF 'outcome=refused' <<<"$(lastUpdate)" &&
          say "passed: the service refused the $blob program: ${answer##*签名：}" || fail "the $blob program: $answer"
      done
      sqlite3 "$msidb/vek.sqlite" "update tbl_soft set soft=readfile('$certs/signed.exe');"
      "$wine" reg add 'HKLM\SOFTWARE\Policies\Vekora' /v Publisher /t REG_SZ /d 'Another Publisher' /f >/dev/null
      answer=$(updprobe call upgrade)
      grep -qF '签名者是 “Vekora Test Publisher”' <<<"$answer" && cmp -s "$newer" "$folder/P_vekclient.exe" &&
        say "passed: the service refused a program of another signer" || fail "another signer: $answer"
      "$wine" reg add 'HKLM\SOFTWARE\Policies\Vekora' /v Publisher /t REG_SZ /d 'Vekora Test Publisher' /f >/dev/null
      answer=$(updprobe call upgrade)
      grep -qF '"outcome":"upgraded"' <<<"$answer" && cmp -s "$certs/signed.exe" "$folder/P_vekclient.exe" &&
        say "passed: the service installed the program signed by the required publisher" || fail "the signed program: $answer"
      "$wine" reg delete 'HKLM\SOFTWARE\Policies\Vekora' /f >/dev/null
    else
      fail "no osslsigncode or openssl: the signature checks cannot run"
    fi

    # From the Start menu's shortcut, and from the Run value at logon (in the system folder).
    [ -f "$menu" ] || menu=$userMenu
    if [ -f "$menu" ]; then
      # As the shell opens it: by its path on drive C.
      lnk=${menu#"$WINEPREFIX/drive_c/"}
      "$wine" start "C:\\${lnk//\//\\}" >/dev/null 2>&1 || true
      waitWindow '^登陆$' 60 >/dev/null && say "passed: the client starts from the Start menu's shortcut" ||
        fail "the shortcut did not start the client"
    else
      fail "no Start menu shortcut $(winpath "$menu")"
    fi
    endPrograms P_vekclient.exe
    (cd "$tests" && "$wine" vek_winprobe.exe run 'C:\windows' "$run" >/dev/null 2>&1) || fail "the installed Run value does not start"
    waitWindow '^登陆$' 60 >/dev/null && say "passed: the installed client starts from the Run value" ||
      fail "the installed client from the Run value: $(ls "$folder" | tr '\n' ' ')"
    endPrograms P_vekclient.exe

    # What the login and the plant put in the key survives the upgrade and the removal.
    "$wine" reg add 'HKLM\software\VEK' /v yhm /t REG_SZ /d KPTA2 /f >/dev/null
    "$wine" reg add 'HKLM\software\VEK' /v ip /t REG_SZ /d 10.0.0.5 /f >/dev/null
    if "$wine" msiexec /i "$(winpath "$packages/Vekora-$next-x64.msi")" /qn >/dev/null 2>&1; then
      n=$(uninstallKeys)
      shown=$("$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' | awk '/DisplayVersion/ { print $3 }' | sort -u | tr '\n' ' ')
      IFS=. read -r a b c d <<<"$next"
      [ "$n" = 1 ] && [ "$shown" = "$a.$b.$((c * 1000 + d)) " ] && cmp -s "$out/bin/p_vekupd.exe" "$folder/p_vekupd.exe" &&
        [ "$(updprobe svcstate VekoraUpdate)" = stopped ] &&
        say "passed: the $next package upgrades $version in place (one product, version $shown, the service kept)" ||
        fail "after the upgrade: $n products, versions '$shown'"
    else
      fail "msiexec /i of the $next package"
    fi
    clientThen=$(probe getfilever "C:\\Program Files\\Vekora\\P_vekclient.exe")
    if "$wine" msiexec /x "$(winpath "$packages/Vekora-$next-x64.msi")" /qn >/dev/null 2>&1; then
      left=$(cd "$out/bin" && find . -type f -name '*.exe' -o -type f -name '*.dll' | while read -r f; do [ ! -e "$folder/$f" ] || echo "$f"; done)
      # Wine's installer leaves a component's file whose version is newer than the package's (the
      # client the service installed, $clientThen); Windows Installer removes it with its component.
      if [ "$left" = ./P_vekclient.exe ] && [ "$clientThen" != "$next" ]; then
        say "Wine's installer left the client $clientThen that the service installed (newer than the package's $next)"
        left=
      fi
      run=$(probe regvalue 'SOFTWARE\Microsoft\Windows\CurrentVersion\Run' Vekora || true)
      kept="$(probe regvalue 'software\VEK' yhm) $(probe regvalue 'software\VEK' ip)"
      service=$(updprobe svcstate VekoraUpdate || true)
      [ -z "$left" ] && [ -z "$run" ] && [ ! -e "$menu" ] && [ "$(uninstallKeys)" = 0 ] && [ "$kept" = "KPTA2 10.0.0.5" ] &&
        [ "$service" = none ] && grep -qF 'firewall rule "Vekora notices (UDP 2136)": ' <<<"$(grep -F uninstall -A1 "$setupLog")" &&
        say "passed: the removal takes the programs, the service, the firewall rule, the shortcut and the Run value and keeps the key's values ($kept)" ||
        fail "after the removal: files '$left', Run '$run', shortcut $([ -e "$menu" ] && echo left || echo gone), key '$kept', service '$service', log: $(tail -3 "$setupLog" | tr '\r\n' '  ')"
      [ -s "$updateLog" ] && say "the update log stays for the administrators: $(wc -l <"$updateLog") requests" || fail "the update log is gone"
    else
      fail "msiexec /x"
    fi
  else
    fail "msiexec /i /qn of Vekora-$version-x64.msi"
  fi
  "$wineserver" -k 2>/dev/null || true
  say "the installer's checks took $((SECONDS - t0)) s"
else
  say "the installer is not checked: no wixl or no vek_setup.exe"
fi

say "Windows checks took $((SECONDS - started)) s"
((${#failed[@]})) && say "failed: ${failed[*]}"
echo "windows: $passes passed, ${#failed[@]} failed"
((${#failed[@]} == 0))
