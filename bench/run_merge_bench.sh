#!/bin/bash
# Builds the bench preset and runs the merge benchmark: one drop of 1,000
# generated 1 MB files (and of a quarter of them) through tarnwick-merge, beside
# wc -l, an inih program, an awk one-liner and a configparser script over the
# same files, for each corpus shape. Needs about 2 GB of free disk under the
# scratch folder (default /tmp/tarnwick-merge-bench) and about 15 CPU minutes
# (half an hour on a busy machine); --quick (40 files) takes about 20 CPU seconds.
#   bench/run_merge_bench.sh [--files N] [--repeat N] [--script-files N]
#                            [--shape ascii|cjk|gbk|all] [--quick] [--keep] [SCRATCH]
# The gbk shape reads its files under the locale zh_CN.GBK, made here when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.gbk'; then
  localedef -i zh_CN -f GBK zh_CN.GBK || echo "cannot make the locale zh_CN.GBK: the gbk shape will refuse to run" >&2
fi
cmake --preset bench >/dev/null
cmake --build --preset bench -j2 --target merge_bench
exec build/bench/bench/merge_bench "$@"
