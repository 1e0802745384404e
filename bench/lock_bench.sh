#!/usr/bin/env bash
# What holding the working folder costs, against the time of one cached plan evaluation, from one
# run of the two benchmarks: lockWorkingFolder with the lock file already there and in a fresh
# folder (bench/lock_bench.cpp), BM_EvaluatePlanCached (bench/eval_bench.cpp), medians and
# their ratio. Then, with --run, a complete run of the bundled example under strace: the number of
# flock calls (one per command) against the number of evaluations it logged.
#
#   bench/lock_bench.sh [--run] [BUILD_DIR]
#
# BUILD_DIR is a build with -DMLAYOUT_BENCHMARKS=ON (default build/release under the source tree).
# The run under strace takes a few minutes.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/release"
with_run=0

usage() {
  echo "usage: bench/lock_bench.sh [--run] [BUILD_DIR]" >&2
  exit 2
}

while [ $# -gt 0 ]; do
  case "$1" in
    --run)
      with_run=1
      shift
      ;;
    -h | --help) usage ;;
    -*) echo "lock_bench.sh: unknown option '$1'" >&2; usage ;;
    *)
      build=$1
      shift
      ;;
  esac
done
for program in bench/lock_bench bench/eval_bench src/app/mlayout; do
  if [ ! -x "$build/$program" ]; then
    echo "lock_bench.sh: no $program in $build (build with -DMLAYOUT_BENCHMARKS=ON)" >&2
    exit 2
  fi
done

# The median real time of benchmark NAME in microseconds, from the CSV on standard input.
median_us() {
  awk -F, -v name="$1" '
    index($1, "\"" name "/") == 1 && $1 ~ /_median"$/ {
      factor = $5 == "ns" ? 0.001 : $5 == "ms" ? 1000 : $5 == "s" ? 1000000 : 1
      printf "%.1f\n", $3 * factor
    }'
}

echo "build: $build"
locks=$("$build/bench/lock_bench" --benchmark_format=csv 2>/dev/null)
evaluations=$("$build/bench/eval_bench" --benchmark_filter=BM_EvaluatePlanCached \
  --benchmark_format=csv 2>/dev/null)
existing=$(echo "$locks" | median_us BM_LockExistingFolder)
fresh=$(echo "$locks" | median_us BM_LockNewFolder)
cached=$(echo "$evaluations" | median_us BM_EvaluatePlanCached)

echo
echo "median times, microseconds"
echo "  taking the folder, lock file already there: $existing"
echo "  taking the folder, lock file created:       $fresh"
echo "  one cached plan evaluation:                 $cached"
awk -v l="$existing" -v n="$fresh" -v e="$cached" 'BEGIN {
  if (e > 0) printf "  lock / cached evaluation: %.3f (lock file there), %.3f (created)\n", l / e, n / e
}'
echo "  (a command takes the lock once; a run evaluates thousands of plans)"

[ "$with_run" -eq 1 ] || exit 0
if ! command -v strace >/dev/null; then
  echo "lock_bench.sh: --run needs strace" >&2
  exit 2
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/mlayout-lock-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp "$root/examples/DATA32_1.txt" "$scratch/"
(cd "$scratch" && strace -f -qq -e trace=flock -o flock.txt "$build/src/app/mlayout" --seed 1 \
  </dev/null >stdout.txt 2>stderr.txt)
flocks=$(grep -c 'flock(' "$scratch/flock.txt" || true)
logged=$(awk 'NF > 0' "$scratch/Fitness_Time.xls" | wc -l)
echo
echo "a complete run (mlayout --seed 1) under strace"
echo "  flock calls: $flocks"
echo "  evaluations logged: $logged"
