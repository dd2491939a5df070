#!/bin/bash
# Builds the Windows build's drop benchmark and runs it under Wine on a
# headless X server: drops of 2,000, 8,000 and 20,000 files on the real main
# form against the same merge without a window, then the memo's append cost.
# Uses WINEPREFIX (default ~/.wine-tarnwick), made on first use.
#   bench/run_win_drop_bench.sh [--repeat N] [SIZE...]
set -euo pipefail
cd "$(dirname "$0")/.."
export HOME="${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}"
export WINEARCH=win32
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-tarnwick}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export LC_ALL=C.UTF-8
cmake --preset windows >/dev/null
cmake --build --preset windows -j2 --target win_drop_bench
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1 || true
  timeout 60 wineserver -w || wineserver -k || true
fi
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" wine build/windows/bench/win_drop_bench.exe "$@" || status=$?
wineserver -k 2>/dev/null || true
exit $status
