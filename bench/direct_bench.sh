#!/usr/bin/env bash
# The direct period evaluator (src/direct) against the MILP solver, in one session:
#   1. the cross-check: 10,080 period models of generated 6 x 6 instances (four tightnesses,
#      random rows with and without repeated machines) solved both ways, in SHARDS processes
#      side by side; every difference is printed with glpsol's verdict on the model;
#   2. at 6 x 6, the direct solve (median and worst per model) against the warm and the cold
#      MILP solve of the same models;
#   3. the direct solve alone at 8 x 8, 10 x 12, 15 x 15 and 20 x 20, without and with the
#      warm incumbent.
#
#   bench/direct_bench.sh [BUILD_FOLDER] [SHARDS]
#
# BUILD_FOLDER (default build/bench) is configured with -DMLAYOUT_BENCHMARKS=ON and built when
# it has no direct_bench yet; SHARDS defaults to 8. Needs glpsol (glpk-utils) for differences.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
shards=${2:-8}
bench="$build/bench/direct_bench"
if [[ ! -x "$bench" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMLAYOUT_BENCHMARKS=ON > /dev/null
  cmake --build "$build" -j 8 --target direct_bench > /dev/null
fi

echo "1. cross-check, $shards shards:"
status=0
pids=()
outputs=$(mktemp -d /tmp/mlayout-direct-bench-XXXXXX)
trap 'rm -rf "$outputs"' EXIT
for ((k = 0; k < shards; ++k)); do
  "$bench" crosscheck --shard "$k/$shards" > "$outputs/$k.txt" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
cat "$outputs"/*.txt | grep -v '^shard' || true
cat "$outputs"/*.txt | grep '^shard' | awk '
  { models += $3; optimal += $5; infeasible += $7; unproven += $10; differences += $12;
    refused += $14 }
  END { printf "  %d models: %d optimal, %d without solution, %d unproven; %d differences; " \
               "%d refused by the MILP solution check\n", models, optimal, infeasible, unproven,
               differences, refused }'

echo "2. 6 x 6, direct against the MILP:"
"$bench" times | sed 's/^/  /' || status=1

echo "3. larger sizes:"
"$bench" sizes | sed 's/^/  /' || status=1
exit $status
