#!/bin/bash
# Takes a screenshot of the Linux desktop program running under a headless X
# server and saves it as build/screenshot-linux.png (or the path given).
# TARNWICK_BUILD_DIR names a configured build to use instead of build/native.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${TARNWICK_BUILD_DIR:-$repo/build/native}")"
out="$(realpath -m "${1:-$repo/build/screenshot-linux.png}")"

"$repo/scripts/install-deps.sh"
if [ ! -f "$build/build.ninja" ]; then
  (cd "$repo" && cmake --preset native >/dev/null)
fi
cmake --build "$build" --target tarnwick
mkdir -p "$(dirname "$out")"

# The program writes its ok.txt into the current directory: give it a scratch one.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

xvfb-run -a -s "-screen 0 640x480x24" bash -c '
  set -eu
  "$1" &
  program=$!
  for _ in $(seq 50); do
    xwininfo -root -tree 2>/dev/null | grep -q "\"tarnwick\"" && break
    sleep 0.2
  done
  sleep 1
  # /usr/bin/import is ImageMagick itself; a "convert" elsewhere on the PATH may not be.
  /usr/bin/import -window root "$2"
  kill "$program" 2>/dev/null || { echo "the program did not stay up" >&2; exit 1; }
  wait "$program" 2>/dev/null || true
' screenshot "$build/app/qt/tarnwick" "$out"
echo "screenshot: $out"
