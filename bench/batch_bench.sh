#!/usr/bin/env bash
# A batch on GNU parallel against the same runs one after another: the wall time of
# scripts/batch.sh --seeds 1-N over the instances with parallel's default jobs (one per core),
# the wall time of the same runs made one by one (mlayout --seed S --quiet in folders of their
# own), their ratio, and the load average before and after, since the machine may be shared.
#
#   bench/batch_bench.sh [--seeds N] [--binary BINARY] INSTANCE...
#
# Default: 8 seeds, build/release/src/app/mlayout. Both work in one scratch folder, removed at
# the end; the batch's summary and the last result of each sequential run are printed.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seeds=8
binary="$root/build/release/src/app/mlayout"
usage() {
  echo "usage: bench/batch_bench.sh [--seeds N] [--binary BINARY] INSTANCE..." >&2
  exit 2
}
instances=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seeds) [ $# -ge 2 ] || usage; seeds=$2; shift 2 ;;
    --binary) [ $# -ge 2 ] || usage; binary=$2; shift 2 ;;
    -h | --help) usage ;;
    -*) echo "batch_bench.sh: unknown option '$1'" >&2; usage ;;
    *) instances+=("$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"); shift ;;
  esac
done
[ ${#instances[@]} -gt 0 ] || usage
[ -x "$binary" ] || { echo "batch_bench.sh: no program at $binary (build it first)" >&2; exit 1; }
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
now() { date +%s.%N; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "runs: ${#instances[@]} instances x $seeds seeds; cores: $(nproc); load before: $(load)"

start=$(now)
MLAYOUT=$binary bash "$root/scripts/batch.sh" --out "$scratch/batch" --seeds "1-$seeds" \
  "${instances[@]}"
batch_seconds=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
echo "load after the batch: $(load)"

start=$(now)
for instance in "${instances[@]}"; do
  name=$(basename "$instance")
  name=${name%.*}
  for ((seed = 1; seed <= seeds; seed++)); do
    folder="$scratch/sequential/$name/seed-$seed"
    mkdir -p "$folder"
    cp "$instance" "$folder/DATA32_1.txt"
    (cd "$folder" && "$binary" --seed "$seed" --quiet </dev/null >console.txt 2>errors.txt)
  done
done
sequential_seconds=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
echo "load after the sequential runs: $(load)"
"$binary" summary "$scratch/sequential"

printf 'batch (parallel, default jobs): %.1f s\n' "$batch_seconds"
printf 'one after another:              %.1f s\n' "$sequential_seconds"
awk -v s="$sequential_seconds" -v b="$batch_seconds" 'BEGIN { printf "ratio:                          %.2f\n", s / b }'
