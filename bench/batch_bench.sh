#!/usr/bin/env bash
# A batch on GNU parallel against the same runs one after another, against the runs with a
# worker per core each, and, with --slurm, against the same batch as a Slurm array job:
#
#   - the wall time and the peak number of processes of scripts/batch.sh --seeds 1-N over the
#     instances with parallel's default jobs (one run per core, each run one process);
#   - the same with every run given one worker per core (--run-jobs CORES --jobs CORES: how the
#     batch ran before its runs had --jobs 1);
#   - the wall time of the same runs made one by one (mlayout --seed S --quiet --jobs 1 in
#     folders of their own);
#   - with --slurm, the time from submission to the summary of scripts/batch.sh --slurm --wait
#     on the Slurm that sbatch reaches (SLURM_CONF as set), or with --local-slurm on a Slurm of
#     this machine alone started for the benchmark (tests/scripts/single_node_slurm.sh, as
#     root) and stopped at its end;
#
# and the load average before and after each, since the machine may be shared.
#
#   bench/batch_bench.sh [--seeds N] [--binary BINARY] [--slurm | --local-slurm] INSTANCE...
#
# Default: 8 seeds, build/release/src/app/mlayout. Everything works in one scratch folder (for
# --slurm it must be on a folder the nodes share: TMPDIR), removed at the end; the batch's
# summary and the last result of each sequential run are printed.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seeds=8
binary="$root/build/release/src/app/mlayout"
slurm=""
usage() {
  echo "usage: bench/batch_bench.sh [--seeds N] [--binary BINARY] [--slurm | --local-slurm] INSTANCE..." >&2
  exit 2
}
instances=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seeds) [ $# -ge 2 ] || usage; seeds=$2; shift 2 ;;
    --binary) [ $# -ge 2 ] || usage; binary=$2; shift 2 ;;
    --slurm | --local-slurm) slurm=${1#--}; shift ;;
    -h | --help) usage ;;
    -*) echo "batch_bench.sh: unknown option '$1'" >&2; usage ;;
    *) instances+=("$(cd "$(dirname -- "$1")" && pwd)/$(basename -- "$1")"); shift ;;
  esac
done
[ ${#instances[@]} -gt 0 ] || usage
[ -x "$binary" ] || { echo "batch_bench.sh: no program at $binary (build it first)" >&2; exit 1; }
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
cores=$(nproc)

scratch=$(mktemp -d)
cluster=""
cleanup() {
  [ -z "$cluster" ] || bash "$root/tests/scripts/single_node_slurm.sh" stop "$cluster" || true
  rm -rf "$scratch"
}
trap cleanup EXIT
now() { date +%s.%N; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
seconds_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { print b - a }'; }

if [ "$slurm" = local-slurm ]; then
  cluster="$scratch/cluster"
  line=$(bash "$root/tests/scripts/single_node_slurm.sh" start "$cluster" $$)
  export "${line?}"
fi

# Runs `batch.sh ARGUMENTS...` and prints its wall time and peak number of processes of the
# program (sampled every 50 ms: the processes whose environment carries this batch's mark).
peak_processes=0
timed_batch() {
  local mark="MLAYOUT_BATCH_BENCH=$scratch/$1"
  shift
  local start peak=0 count pid
  start=$(now)
  env "$mark" MLAYOUT="$binary" bash "$root/scripts/batch.sh" "$@" &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    count=0
    for process in /proc/[0-9]*; do
      [ "$(readlink "$process/exe" 2>/dev/null)" = "$binary" ] || continue
      tr '\0' '\n' <"$process/environ" 2>/dev/null | grep -qxF "$mark" && count=$((count + 1))
    done
    [ "$count" -le "$peak" ] || peak=$count
    sleep 0.05
  done
  wait "$pid" || true
  batch_seconds=$(seconds_since "$start")
  peak_processes=$peak
}

echo "runs: ${#instances[@]} instances x $seeds seeds; cores: $cores; load before: $(load)"

timed_batch one --out "$scratch/batch" --seeds "1-$seeds" "${instances[@]}"
one_seconds=$batch_seconds one_peak=$peak_processes
echo "load after the batch: $(load)"

timed_batch workers --out "$scratch/workers" --seeds "1-$seeds" --jobs "$cores" \
  --run-jobs "$cores" "${instances[@]}" >/dev/null
workers_seconds=$batch_seconds workers_peak=$peak_processes
echo "load after the batch with a worker per core in every run: $(load)"

if [ -n "$slurm" ]; then
  timed_batch slurm --slurm --wait --out "$scratch/slurm" --seeds "1-$seeds" "${instances[@]}" \
    >/dev/null
  slurm_seconds=$batch_seconds
  echo "load after the Slurm job: $(load)"
fi

start=$(now)
for instance in "${instances[@]}"; do
  name=$(basename "$instance")
  name=${name%.*}
  for ((seed = 1; seed <= seeds; seed++)); do
    folder="$scratch/sequential/$name/seed-$seed"
    mkdir -p "$folder"
    cp "$instance" "$folder/DATA32_1.txt"
    (cd "$folder" && "$binary" --seed "$seed" --quiet --jobs 1 </dev/null >console.txt 2>errors.txt)
  done
done
sequential_seconds=$(seconds_since "$start")
echo "load after the sequential runs: $(load)"
"$binary" summary "$scratch/sequential"

printf 'batch (parallel, one process per run):      %.1f s, at most %d processes\n' \
  "$one_seconds" "$one_peak"
printf 'batch (parallel, a worker per core per run): %.1f s, at most %d processes\n' \
  "$workers_seconds" "$workers_peak"
if [ -n "$slurm" ]; then
  printf 'batch (Slurm array job, submission to summary): %.1f s\n' "$slurm_seconds"
  awk -v s="$slurm_seconds" -v b="$one_seconds" \
    'BEGIN { printf "Slurm / parallel:                           %.2f\n", s / b }'
fi
printf 'one after another:                          %.1f s\n' "$sequential_seconds"
awk -v s="$sequential_seconds" -v b="$one_seconds" \
  'BEGIN { printf "one after another / parallel:               %.2f\n", s / b }'
