#!/bin/bash
# Installs what is missing, builds the Linux programs and starts the desktop
# program in the directory this script was called from (its ok.txt goes there).
# Without a display it shows the same merge through the command-line front end.
set -euo pipefail
here="$(pwd)"
repo="$(cd "$(dirname "$0")/.." && pwd)"

"$repo/scripts/install-deps.sh"
cmake --preset native -S "$repo" >/dev/null
cmake --build "$repo/build/native" --target tarnwick-merge $( [ -f "$repo/app/qt/CMakeLists.txt" ] && echo tarnwick )

desktop="$repo/build/native/app/qt/tarnwick"
if [ -x "$desktop" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  cd "$here"
  exec "$desktop"
fi

# No display: run one drop of two example files in a scratch folder.
scratch="$(mktemp -d)"
printf '[Gold]\r\ncount=12\r\n' > "$scratch/a.txt"
printf '[Gold]\r\ncount=3\r\n[Tin]\r\nx=-7\r\n' > "$scratch/b.txt"
cd "$scratch"
"$repo/build/native/app/cli/tarnwick-merge" a.txt b.txt
echo "--- $scratch/ok.txt ---"
cat ok.txt
