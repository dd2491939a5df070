#!/bin/bash
# Takes a screenshot of Tarnwick.exe running under Wine on a headless X server
# and saves it as build/screenshot-windows.png (or the path given).
# TARNWICK_BUILD_DIR names a configured Windows build instead of build/windows.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${TARNWICK_BUILD_DIR:-$repo/build/windows}")"
out="$(realpath -m "${1:-$repo/build/screenshot-windows.png}")"

"$repo/scripts/install-deps.sh"
if [ ! -f "$build/build.ninja" ]; then
  (cd "$repo" && cmake --preset windows >/dev/null)
fi
cmake --build "$build" --target Tarnwick
program="$build/app/win/Tarnwick.exe"
mkdir -p "$(dirname "$out")"

# A prefix of its own, so that its font settings reach no test.
export WINEARCH=win32
export WINEPREFIX="${TARNWICK_SCREENSHOT_PREFIX:-$HOME/.wine-tarnwick-screenshot}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  xvfb-run -a wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi
# Wine draws the caption buttons with Marlett; it has no Segoe UI, and its
# Tahoma has no Chinese characters, so both names stand for a CJK font.
cp -n /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
fonts="$(mktemp --suffix=.reg)"
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\n"Segoe UI"="WenQuanYi Micro Hei"\n"Tahoma"="WenQuanYi Micro Hei"\n' >"$fonts"
xvfb-run -a wine regedit /S "$fonts" >/dev/null 2>&1
wineserver -w
rm -f "$fonts"

# The program writes its ok.txt into the current directory: give it a scratch one.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# Wine's own desktop draws the window frame and caption, as no window manager runs.
xvfb-run -a -s "-screen 0 640x480x24" bash -c '
  set -eu
  wine explorer /desktop=tarnwick,640x480 "$1" &
  for _ in $(seq 100); do
    xwininfo -root -tree 2>/dev/null | grep -q "Wine desktop" && break
    sleep 0.2
  done
  sleep 4
  # /usr/bin/import is ImageMagick itself; a "convert" elsewhere on the PATH may not be.
  /usr/bin/import -window root "$2"
  wineserver -k
' screenshot "$program" "$out"
echo "screenshot: $out"
