#!/usr/bin/env bash
# The Debian package on this machine: builds it from the build folder ($1),
# installs it with dpkg, checks the menu entry, starts /usr/bin/lumobabox on the
# display in DISPLAY and waits for its window, then removes the package.
# It needs root and changes the system, so it runs only with LUMOBA_TEST_DEB=1;
# otherwise it reports itself skipped (exit status 77).
set -uo pipefail
build="${1:?the build folder}"
if [[ "${LUMOBA_TEST_DEB:-}" != 1 ]]; then
  echo "skipped: set LUMOBA_TEST_DEB=1 to install and remove the package with dpkg"
  exit 77
fi
if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: dpkg -i needs root"
  exit 77
fi
if dpkg-query -W -f='${Status}' lumobabox 2>/dev/null | grep -q 'install ok installed'; then
  echo "skipped: a lumobabox package is already installed here and is left alone"
  exit 77
fi

fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
  [[ -n "$pid" ]] && { timeout 15 tail --pid="$pid" -f /dev/null 2>/dev/null || kill -9 "$pid" 2>/dev/null; }
  dpkg --purge lumobabox >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/package/lumobabox_*.deb 2>/dev/null | head -n 1)
[[ -f "$deb" ]] || fail "no package was built"
echo "package: $(basename "$deb") ($(du -h "$deb" | cut -f1))"
dpkg-deb -f "$deb" Package Version Depends
dpkg -i "$deb" || fail "dpkg -i"

[[ -L /usr/bin/lumobabox ]] || fail "/usr/bin/lumobabox is not the launcher link"
[[ "$(readlink -f /usr/bin/lumobabox)" == /usr/lib/lumoba/LumobaBox ]] || fail "the launcher points elsewhere"
[[ -f /usr/lib/lumoba/Mishap.so ]] || fail "Mishap.so is not installed"
[[ -f /usr/share/icons/hicolor/48x48/apps/lumobabox.png ]] || fail "no icon"
desktop-file-validate /usr/share/applications/lumobabox.desktop || fail "the menu entry does not validate"
# The entry is in the desktop's menu database.
grep -q "x-scheme-handler/lumoba=lumobabox.desktop" /usr/share/applications/mimeinfo.cache ||
  fail "the link handler is not in the menu database"

export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
export XDG_CACHE_HOME="$work/home/cache" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
/usr/bin/lumobabox >"$work/box.log" 2>&1 &
pid=$!
window=""
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --class LumobaBox 2>/dev/null | head -n 1)
  [[ -n "$window" ]] && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/box.log"; fail "the program ended"; }
  sleep 0.2
done
[[ -n "$window" ]] || { cat "$work/box.log"; fail "no window within 60 s"; }
echo "window $window: $(xdotool getwindowname "$window")"
[[ "$(readlink /proc/$pid/exe)" == /usr/lib/lumoba/LumobaBox ]] || fail "not the installed program"
if [[ -n "${LUMOBA_E2E_SHOTS:-}" ]]; then
  sleep 2
  import -window root "$LUMOBA_E2E_SHOTS/deb_installed.png"
fi
kill "$pid"
timeout 15 tail --pid="$pid" -f /dev/null || fail "the program did not end on SIGTERM"
pid=""
dpkg --purge lumobabox || fail "dpkg --purge"
[[ ! -e /usr/lib/lumoba/LumobaBox && ! -e /usr/bin/lumobabox ]] || fail "files left after dpkg --purge"
echo "PASS"
