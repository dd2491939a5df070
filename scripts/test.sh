#!/bin/bash
# Installs what is missing, builds every build and runs every test suite.
# With arguments, runs only the named stages: native tidy asan windows package fuzz format.
set -euo pipefail
cd "$(dirname "$0")/.."

stages=("$@")
[ ${#stages[@]} -eq 0 ] && stages=(native tidy asan windows package fuzz format)

scripts/install-deps.sh

# Wine: prefixes of our own, quiet.
export HOME="${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}"
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-tarnwick}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: their install prompts would wait for a click.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export LC_ALL=C.UTF-8
# Builds, suites and clang-tidy use every core unless the caller sets CMake's
# and CTest's own variables for that.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"

build() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1"
}

# The names of a preset's CTest tests on one line, apart from those matching $2.
suite_names() {
  ctest --preset "$1" -N | sed -n 's/^ *Test *#[0-9]*: //p' | grep -vx "${2:-}" | paste -sd' '
}

# clang-tidy's arguments for the compile database of a MinGW build (in the
# folder given): clang's MinGW target, and in place of the include folders
# clang would guess (it finds no libstdc++ under Debian's "12-posix" folder,
# and adds the host's /usr/include) those of the database's MinGW compiler
# itself, in its order, with clang's own builtin headers where the compiler
# has its own.
mingw_tidy_args() {
  local compiler target folder
  compiler=$(python3 -c 'import json, sys
print(next(entry["command"].split()[0] for entry in json.load(open(sys.argv[1]))
           if entry["file"].endswith(".cpp")))' "$1/compile_commands.json")
  target=$(basename "$compiler")
  target=${target%%-g++*}
  echo "-extra-arg=--target=$target" -extra-arg=-nostdinc
  "$compiler" -std=c++20 -E -x c++ - -v </dev/null 2>&1 |
    sed -n '/^#include <\.\.\.> search starts/,/^End of search/{//!s/^ //p}' |
    while read -r folder; do
      folder=$(realpath "$folder")
      case "$folder" in
        */lib/gcc/*/include-fixed) ;;
        */lib/gcc/*/include) echo "-extra-arg=-isystem$(clang++ -print-resource-dir)/include" ;;
        *) echo "-extra-arg=-isystem$folder" ;;
      esac
    done
}

# Runs clang-tidy over the sources of a compile database that match a pattern
# (after the source tree's path), with further arguments for clang-tidy.
tidy() {
  local database=$1 pattern=$2 root
  root=$(printf '%s' "$PWD" | sed 's/[][\\.*^$+?(){}|]/\\&/g')
  # The count of warnings clang-tidy prints for each file, nearly all in
  # system headers and never shown, is noise.
  run-clang-tidy -p "$database" -j "$CMAKE_BUILD_PARALLEL_LEVEL" -quiet "${@:3}" \
    "^$root/($pattern)" 2>&1 | sed -u '/ warnings\? generated\.$/d'
}

# Runs a Windows build's suites under Wine on a headless X server, in a prefix
# of the given architecture, made once; further arguments go to ctest.
run_windows_suites() {
  local preset=$1
  export WINEARCH=$2 WINEPREFIX=$3
  local loader=wine
  # Debian's wine command starts the 32-bit loader whenever it is installed.
  if [ "$WINEARCH" = win64 ]; then
    export WINELOADER=/usr/lib/wine/wine64
    loader=$WINELOADER
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    # A first start leaves a wineserver behind whose desktop has no display;
    # the tests must not meet it, so wait for it to end.
    "$loader" wineboot -i >/dev/null 2>&1 || true
    timeout 60 wineserver -w || wineserver -k || true
  fi
  # Wine's server and its helper processes outlive the program that starts
  # them, and CTest waits for every process that holds a test's output, so
  # that test would last as long as the suites and keep its slot: a server
  # kept running and a boot, with no output of the tests to hold, come first.
  # shellcheck disable=SC2016 # expanded by the inner shell
  xvfb-run -a -s "-screen 0 1280x1024x24" sh -c \
    '{ wineserver -p; "$1" wineboot; } </dev/null >/dev/null 2>&1; shift; exec ctest "$@"' \
    sh "$loader" --preset "$preset" "${@:4}"
  wineserver -k 2>/dev/null || true
  unset WINELOADER
}

for stage in "${stages[@]}"; do
  echo "=== $stage ==="
  case "$stage" in
    native)
      build native
      ctest --preset native
      ;;
    tidy)
      # clang-tidy with the repo's .clang-tidy over the product code (tests,
      # benchmarks and fuzz targets are not product code), through the native
      # build's compile database. The Win32 code needs windows.h, so the Win32
      # backend, app/win/ and the command line's files with Windows parts go
      # through the Windows build's database, which configuring it writes, as
      # clang's MinGW target with MinGW's headers.
      build native
      tidy build/native '(base|platform|document|merge|app)/'
      cmake --preset windows >/dev/null
      win32_parts=$(grep -l '_WIN32' app/cli/*.cpp | paste -sd'|')
      # shellcheck disable=SC2046 # one argument per word
      tidy build/windows "(platform/platform_win32|app/win/[a-z0-9_]+|${win32_parts//.cpp/})\\.cpp$" \
        $(mingw_tidy_args build/windows)
      echo "clang-tidy: no findings"
      ;;
    asan)
      build asan
      # The native suite alone converts a text of ICU's one-call limit: a
      # limit of sizes is what it guards, which the sanitizers have nothing to
      # add to, and its gigabytes cost them half a minute.
      ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --preset asan -E '^Regression\.DefaultCodePageConvertsTextBeyondIcusOneCallLimit$'
      ;;
    windows)
      build windows
      # The program is 32-bit, and its suites run under 32-bit Wine. Some
      # virtual machines' kernels run no 32-bit program at all: there the same
      # suites run on a 64-bit build under 64-bit Wine, and the 32-bit
      # executable is still checked on the host.
      if /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
        echo "Windows suites: $(suite_names windows) on the 32-bit build under 32-bit Wine."
        run_windows_suites windows win32 "$WINEPREFIX"
      else
        build windows64
        echo "Windows suites (this kernel runs no 32-bit programs):" \
          "win_executable_check on the 32-bit build, read on the host;" \
          "$(suite_names windows64 win_executable_check) on the 64-bit build under 64-bit Wine."
        ctest --preset windows -R win_executable_check
        # Its own check is of a 64-bit file; the 32-bit program's ran above.
        run_windows_suites windows64 win64 "$WINEPREFIX-64" -E win_executable_check
      fi
      ;;
    package)
      scripts/check-packages.sh
      ;;
    fuzz)
      scripts/fuzz.sh --ci
      ;;
    format)
      scripts/check-format.sh
      ;;
    *)
      echo "unknown stage: $stage" >&2
      exit 2
      ;;
  esac
done
