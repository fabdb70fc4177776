#!/usr/bin/env bash
# Checks the Debian package of scripts/package.sh on this machine (as root): dpkg -i installs it with
# its dependencies satisfied, the installed client starts from its menu entry's command on a virtual
# screen with demo databases made by the installed vek_mkdb, the autostart entry names the same
# command, and dpkg -r removes the programs (dpkg -P then the autostart entry). The Windows installer is
# checked under Wine by scripts/windows-tests.sh.
#   scripts/package-tests.sh [package]    (default: build-packages/vekora_<version>_amd64.deb)
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(Vekora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=${1:-build-packages/vekora_${version}_amd64.deb}
work=$(mktemp -d /tmp/vek-deb.XXXXXX)
failed=()
passes=0
say() {
  printf '[package] %s\n' "$*"
  case "$*" in passed:*) passes=$((passes + 1)) ;; esac
}
fail() { say "FAIL: $*"; failed+=("$*"); }
xvfb_pid= client_pid=
cleanup() {
  [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# dpkg takes one package operation at a time on the machine: wait for another one to end.
dpkgWaiting() {
  local i
  for i in $(seq 60); do
    "$@" && return 0
    fuser /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock >/dev/null 2>&1 || return 1
    sleep 2
  done
  return 1
}
started=$SECONDS
[ -f "$deb" ] || { echo "no $deb (scripts/package.sh deb makes it)" >&2; exit 1; }
if dpkg-query -W -f='${Status}' vekora 2>/dev/null | grep -q "install ok installed"; then
  echo "vekora is installed on this machine already; the check installs and removes its own" >&2
  exit 1
fi

# Its dependencies are those of the machine's packages: dpkg refuses a package whose are missing.
if dpkgWaiting dpkg -i "$deb" >"$work/dpkg.log" 2>&1; then
  say "passed: dpkg -i $(basename "$deb")"
else
  fail "dpkg -i: $(tail -5 "$work/dpkg.log")"
fi
for f in /usr/bin/P_vekclient /usr/bin/p_vekupd /usr/bin/vek_mkdb /usr/bin/vek_notify /usr/lib/vekora/FIND.AVI /usr/lib/vekora/libvek_sound.so \
  /usr/share/applications/vekora.desktop /etc/xdg/autostart/vekora.desktop; do
  [ -e "$f" ] || fail "not installed: $f"
done
exec=$(sed -n 's/^Exec=//p' /usr/share/applications/vekora.desktop 2>/dev/null)
[ "$exec" = "$(sed -n 's/^Exec=//p' /etc/xdg/autostart/vekora.desktop 2>/dev/null)" ] && [ "$(command -v "$exec")" = /usr/bin/P_vekclient ] &&
  say "passed: the menu and autostart entries start $(command -v "$exec")" || fail "the entries' Exec: '$exec'"

# The installed client, as a user starts it: a home of its own, the demo plant, a virtual screen.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset VEKORA_CONFIG VEKORA_REGISTRY QT_QPA_PLATFORM
if /usr/bin/vek_mkdb --demo "$XDG_DATA_HOME/vekora" >"$work/mkdb.log" 2>&1 && [ -f "$XDG_DATA_HOME/vekora/vek.sqlite" ]; then
  say "passed: the installed vek_mkdb makes the demo databases"
else
  fail "vek_mkdb --demo: $(tail -3 "$work/mkdb.log")"
fi
# The installed vek_notify reads the same settings as the client: a dry run to the demo plant's shift.
if out=$(cd "$HOME" && /usr/bin/vek_notify send --to KPTA2 --subject 检查 --dry-run 2>&1) &&
  grep -q "^dry run: 1 rows, 0 datagrams" <<<"$out"; then
  say "passed: the installed vek_notify finds the demo plant's address book"
else
  fail "vek_notify send --dry-run: $out"
fi
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display")
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
(cd "$HOME" && exec "$exec" >"$work/client.log" 2>&1) &
client_pid=$!
login=
for _ in $(seq 150); do login=$(xdotool search --onlyvisible --name '^登陆$' 2>/dev/null | head -1) && [ -n "$login" ] && break; sleep 0.2; done
[ -n "$login" ] && say "passed: the installed client shows its login" || fail "no login window: $(tail -5 "$work/client.log")"
[ -f "$HOME/log.txt" ] && say "passed: the client's trace log.txt is in the folder it was started in" || fail "no log.txt in $HOME"
kill "$client_pid" 2>/dev/null || true
wait "$client_pid" 2>/dev/null || true
client_pid=

if dpkgWaiting dpkg -r vekora >"$work/dpkg.log" 2>&1; then
  left=$(ls -d /usr/bin/P_vekclient /usr/bin/p_vekupd /usr/bin/vek_mkdb /usr/bin/vek_notify /usr/lib/vekora /usr/share/applications/vekora.desktop 2>/dev/null || true)
  [ -z "$left" ] && say "passed: dpkg -r removes the programs and the menu entry" || fail "left after dpkg -r: $left"
else
  fail "dpkg -r: $(tail -5 "$work/dpkg.log")"
fi
dpkgWaiting dpkg -P vekora >/dev/null 2>&1 || fail "dpkg -P"
[ ! -e /etc/xdg/autostart/vekora.desktop ] && say "passed: dpkg -P takes the autostart entry" || fail "the autostart entry stays after dpkg -P"
say "the package's checks took $((SECONDS - started)) s"
echo "package: $passes passed, ${#failed[@]} failed"
((${#failed[@]} == 0))
