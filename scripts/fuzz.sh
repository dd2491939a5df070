#!/bin/bash
# Builds the fuzz preset (clang, libFuzzer, ASan, UBSan) and runs every fuzz
# target in turn, one at a time, failing on the first crash.
#   scripts/fuzz.sh SECONDS   runs each target for SECONDS (a long run)
#   scripts/fuzz.sh --ci      runs each target briefly, about a minute in all
# New inputs go to fuzz/out/<target>/, crashes to fuzz/out/crashes/; the seed
# corpora in fuzz/corpus/<target>/ are read, never written.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: $0 SECONDS | --ci" >&2; exit 2; }
[ $# -eq 1 ] || usage
case "$1" in
  --ci) seconds=10 ;;
  *[!0-9]* | "") usage ;;
  *) seconds=$1 ;;
esac

targets=(load document integer extension merge)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]/%/_fuzz}"

mkdir -p fuzz/out/crashes
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
for target in "${targets[@]}"; do
  mkdir -p "fuzz/out/$target"
  echo "=== fuzz $target: ${seconds}s ==="
  # -timeout makes a hang a failure; -rss_limit_mb keeps a runaway input in check.
  if ! build/fuzz/fuzz/"${target}_fuzz" "fuzz/out/$target" "fuzz/corpus/$target" \
      -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="fuzz/out/crashes/$target-" \
      >"fuzz/out/$target.log" 2>&1; then
    tail -n 60 "fuzz/out/$target.log" >&2
    echo "fuzz $target: FAILED (input kept under fuzz/out/crashes/)" >&2
    exit 1
  fi
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^Done ' "fuzz/out/$target.log" || true
done
echo "fuzz: ${#targets[@]} targets ran ${seconds}s each without a crash"
