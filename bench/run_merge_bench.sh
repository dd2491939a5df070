#!/bin/bash
# Builds the bench preset and runs the merge benchmark: one drop of 1,000
# generated 1 MB files (and of a quarter of them, and with --report) through
# tarnwick-merge, against wc -l and a configparser script over the same files.
# Needs about 1 GB of free disk under the scratch folder (default
# /tmp/tarnwick-merge-bench) and, for the script, about a quarter of an hour.
#   bench/run_merge_bench.sh [--files N] [--repeat N] [--keep] [SCRATCH]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j2 --target merge_bench
exec build/bench/bench/merge_bench "$@"
