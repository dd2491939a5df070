#!/bin/bash
# Builds the bench preset and runs the scale cases of whole drops (a 1 GB
# input, 100,000 files, 1,000,000 distinct keys, 1,000,000 duplicate keys, a
# 50 MB line), each at half and full size and the cheapest of three runs, with
# peak memory against the bound of one drop. Needs about 2 GB of free disk
# under the scratch folder (default /tmp/tarnwick-scale) and a few minutes.
#   bench/run_scale_bench.sh [--only CASE] [SCRATCH]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j2 --target scale_bench
exec build/bench/bench/scale_bench "$@"
