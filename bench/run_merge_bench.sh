#!/bin/bash
# Builds the bench preset and runs the merge benchmark: one drop of 1,000
# generated 1 MB files (and of a quarter of them, and of one) through tarnwick-merge, beside
# wc -l, an inih program, an awk one-liner and a configparser script over the
# same files, for each corpus shape. Needs about 3 GB of free disk under the
# scratch folder (default /tmp/tarnwick-merge-bench) and about 20 CPU minutes
# (half an hour on a busy machine); --quick (40 files) takes about 20 CPU seconds.
#   bench/run_merge_bench.sh [--files N] [--repeat N] [--script-files N]
#                            [--shape ascii|cjk|gbk|hand|all] [--quick] [--keep] [SCRATCH]
# The gbk shape reads its files under the locale zh_CN.GBK, which scripts/install-deps.sh makes.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j2 --target merge_bench
exec build/bench/bench/merge_bench "$@"
