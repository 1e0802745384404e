#!/usr/bin/env bash
# Throughput of a whole run on the bundled example: wall time, evaluations per second, period
# models solved and answered from the solver's result cache; then the time of one evaluation
# with and without the cache, as medians of "Fitness_Time.xls", and their ratio.
#
#   bench/run_bench.sh [--seed S] [--uncached-seconds T] [BINARY]
#
# BINARY is the built program (default build/release/src/app/mlayout under the source tree).
# The run with --no-cache is stopped after T seconds (default 120): its evaluations all take
# about as long, so a part of the run gives the median. Both runs work in a scratch folder with
# standard input from /dev/null, so the program's final key wait returns at once.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seed=1
uncached_seconds=120
binary="$root/build/release/src/app/mlayout"

usage() {
  echo "usage: bench/run_bench.sh [--seed S] [--uncached-seconds T] [BINARY]" >&2
  exit 2
}

while [ $# -gt 0 ]; do
  case "$1" in
    --seed)
      [ $# -ge 2 ] || usage
      seed=$2
      shift 2
      ;;
    --uncached-seconds)
      [ $# -ge 2 ] || usage
      uncached_seconds=$2
      shift 2
      ;;
    -h | --help) usage ;;
    -*) echo "run_bench.sh: unknown option '$1'" >&2; usage ;;
    *)
      binary=$1
      shift
      ;;
  esac
done
[[ "$seed" =~ ^[0-9]+$ ]] || { echo "run_bench.sh: --seed needs a whole number" >&2; exit 2; }
[[ "$uncached_seconds" =~ ^[1-9][0-9]*$ ]] || {
  echo "run_bench.sh: --uncached-seconds needs a whole number of at least 1" >&2
  exit 2
}
if [ -d "$(dirname "$binary")" ]; then
  binary="$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")"
fi
if [ ! -x "$binary" ]; then
  echo "run_bench.sh: no program at $binary (build it, or give its path)" >&2
  exit 2
fi
example="$root/examples/DATA32_1.txt"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/mlayout-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

now() { date +%s.%N; }

# Durations of "Fitness_Time.xls", one per line ("%.2f" and a tab per entry; every line after
# the first starts with a blank).
durations() { awk 'NF > 0 { print $1 }' "$1"; }

# Median of numbers on standard input; "none" when there are none.
median() {
  sort -g | awk '{ v[NR] = $1 }
    END { if (NR == 0) print "none";
          else if (NR % 2 == 1) printf "%.3f\n", v[(NR + 1) / 2];
          else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Runs the program in a fresh folder: run FOLDER [TIME LIMIT] ARGUMENTS...; sets run_status
# and run_seconds.
run() {
  local folder=$1
  shift
  mkdir -p "$folder"
  cp "$example" "$folder/DATA32_1.txt"
  local start end
  start=$(now)
  set +e
  (cd "$folder" && MLAYOUT_STATS=1 "$@" </dev/null >stdout.txt 2>stderr.txt)
  run_status=$?
  set -e
  end=$(now)
  run_seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
}

echo "program: $binary"
echo "seed: $seed"

cached="$scratch/cached"
run "$cached" "$binary" --seed "$seed"
if [ "$run_status" -ne 0 ]; then
  echo "run_bench.sh: mlayout --seed $seed ended with status $run_status:" >&2
  tail -n 5 "$cached/stderr.txt" >&2
  exit 1
fi
evaluations=$(durations "$cached/Fitness_Time.xls" | wc -l)
stats=$(grep -E '^solver stats: solved [0-9]+ cached [0-9]+$' "$cached/stderr.txt" | tail -n 1 || true)
solved=$(echo "$stats" | awk '{ print $4 }')
from_cache=$(echo "$stats" | awk '{ print $6 }')
per_second=$(awk -v n="$evaluations" -v t="$run_seconds" 'BEGIN { if (t > 0) printf "%.1f", n / t; else print "n/a" }')
cached_median=$(durations "$cached/Fitness_Time.xls" | median)
below_resolution=$(durations "$cached/Fitness_Time.xls" |
  awk '{ n++; if ($1 + 0 < 0.005) z++ } END { if (n > 0) printf "%.1f", 100 * z / n; else print "n/a" }')
cached_mean_ms=$(awk -v n="$evaluations" -v t="$run_seconds" 'BEGIN { if (n > 0) printf "%.2f", 1000 * t / n; else print "n/a" }')

echo
echo "run with the result cache (mlayout --seed $seed)"
echo "  wall time: ${run_seconds} s"
echo "  evaluations: $evaluations"
echo "  evaluations per second: $per_second"
echo "  period models solved: ${solved:-unknown}"
echo "  period models answered from the cache: ${from_cache:-unknown}"
[ -n "$stats" ] || echo "  (no \"solver stats\" line on standard error)"

uncached="$scratch/uncached"
run "$uncached" timeout --signal=INT "$uncached_seconds" "$binary" --seed "$seed" --no-cache
if [ "$run_status" -ne 0 ] && [ "$run_status" -ne 124 ]; then
  echo "run_bench.sh: mlayout --seed $seed --no-cache ended with status $run_status:" >&2
  tail -n 5 "$uncached/stderr.txt" >&2
  exit 1
fi
uncached_evaluations=$(durations "$uncached/Fitness_Time.xls" | wc -l)
uncached_median=$(durations "$uncached/Fitness_Time.xls" | median)
stopped=""
[ "$run_status" -eq 124 ] && stopped=" (stopped after ${uncached_seconds} s)"

echo
echo "time of one evaluation, median of Fitness_Time.xls (written with 0.01 s resolution)"
echo "  cached:   ${cached_median} s over $evaluations evaluations"
echo "            ${below_resolution}% of them logged as 0.00 s; wall time per evaluation ${cached_mean_ms} ms"
echo "            (that includes the solves of models not seen before)"
echo "  uncached: ${uncached_median} s over $uncached_evaluations evaluations$stopped"
awk -v u="$uncached_median" -v c="$cached_median" 'BEGIN {
  if (u == "none" || c == "none") { print "  ratio: n/a (no evaluation logged)"; exit }
  if (c > 0) { printf "  ratio uncached / cached: %.1f\n", u / c; exit }
  # A median logged as 0.00 is below 0.005 s, which bounds the ratio from below.
  printf "  ratio uncached / cached: more than %.0f (the cached median is below 0.005 s)\n", u / 0.005
}'
