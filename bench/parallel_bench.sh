#!/usr/bin/env bash
# Worker processes against one process, on the bundled example, in one script so that both sides
# meet the same machine:
#   1. `mlayout --seed S` with --jobs 1 and with the default (one worker per core), one run
#      each, side by side: wall time and ratio, period models solved by the run itself and
#      ahead by workers, peak memory of the run and of its largest worker;
#   2. cold `mlayout cost --no-cache PLAN` with the default jobs (and with --jobs 1) against
#      `glpsol --lp --mir` on the plan's three period models, written with
#      `mlayout model --period S`: medians of R runs and the ratio;
#   3. with --baseline OTHER: the records, "Best_results.xls" and the console of
#      `--seed S --jobs 1` against those of OTHER (another build of the program), durations
#      masked.
# The machine is shared: its load is printed before and after.
#
#   bench/parallel_bench.sh [--seed S] [--repeats R] [--plan PLAN] [--baseline OTHER] [BINARY]
#
# BINARY is the built program (default build/release/src/app/mlayout under the source tree).
# Every run works in a scratch folder with standard input from /dev/null, so the program's final
# key wait returns at once.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seed=1
repeats=5
plan="4 2 0 5 1 3 / 2 4 0 5 3 1 / 0 4 2 5 1 3"
baseline=""
binary="$root/build/release/src/app/mlayout"

usage() {
  echo "usage: bench/parallel_bench.sh [--seed S] [--repeats R] [--plan PLAN] [--baseline OTHER] [BINARY]" >&2
  exit 2
}

while [ $# -gt 0 ]; do
  case "$1" in
    --seed | --repeats | --plan | --baseline)
      [ $# -ge 2 ] || usage
      case "$1" in
        --seed) seed=$2 ;;
        --repeats) repeats=$2 ;;
        --plan) plan=$2 ;;
        --baseline) baseline=$2 ;;
      esac
      shift 2
      ;;
    -h | --help) usage ;;
    -*) echo "parallel_bench.sh: unknown option '$1'" >&2; usage ;;
    *)
      binary=$1
      shift
      ;;
  esac
done
[[ "$seed" =~ ^[0-9]+$ ]] || { echo "parallel_bench.sh: --seed needs a whole number" >&2; exit 2; }
[[ "$repeats" =~ ^[1-9][0-9]*$ ]] || {
  echo "parallel_bench.sh: --repeats needs a whole number of at least 1" >&2
  exit 2
}
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
for program in "$binary" ${baseline:+"$baseline"}; do
  if [ ! -x "$program" ]; then
    echo "parallel_bench.sh: no program at $program (build it, or give its path)" >&2
    exit 2
  fi
done
binary=$(absolute "$binary")
[ -z "$baseline" ] || baseline=$(absolute "$baseline")
command -v glpsol >/dev/null || { echo "parallel_bench.sh: glpsol is missing (glpk-utils)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "parallel_bench.sh: /usr/bin/time is missing (time)" >&2; exit 2; }
example="$root/examples/DATA32_1.txt"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/mlayout-parallel-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

load() { echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"; }

# Median of numbers on standard input.
median() {
  sort -g | awk '{ v[NR] = $1 }
    END { if (NR % 2 == 1) printf "%.3f\n", v[(NR + 1) / 2];
          else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "n/a" }'; }

# run FOLDER PROGRAM ARGUMENTS...: runs the program in FOLDER (holding the example as
# DATA32_1.txt) with the solver statistics on; sets seconds (wall time), peak_kb (the largest
# of the process and its children, as /usr/bin/time sees it) and from the statistics solved,
# cached, ahead, worker_peak, own_peak.
run() {
  local folder=$1 program=$2
  shift 2
  mkdir -p "$folder"
  cp "$example" "$folder/DATA32_1.txt"
  local status=0 start
  start=$(date +%s.%N)
  (cd "$folder" && MLAYOUT_STATS=1 /usr/bin/time -f "%M" -o time.txt "$program" "$@" \
    </dev/null >stdout.txt 2>stderr.txt) || status=$?
  seconds=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.3f", e - s }')
  if [ "$status" -ne 0 ]; then
    echo "parallel_bench.sh: mlayout $* ended with status $status:" >&2
    tail -n 5 "$folder/stderr.txt" >&2
    exit 1
  fi
  read -r peak_kb <"$folder/time.txt"
  solved="" cached="" ahead="" worker_peak="" own_peak=""
  read -r solved cached < <(sed -n 's/^solver stats: solved \([0-9]*\) cached \([0-9]*\)$/\1 \2/p' \
    "$folder/stderr.txt" | tail -n 1) || true
  read -r ahead worker_peak own_peak < <(sed -n \
    's/^solver stats: ahead \([0-9]*\) worker peak \([0-9]*\) kB own peak \([0-9]*\) kB$/\1 \2 \3/p' \
    "$folder/stderr.txt" | tail -n 1) || true
  : "${solved:=?}" "${cached:=?}" "${ahead:=?}" "${worker_peak:=?}" "${own_peak:=?}"
}

echo "program: $binary"
load

# 1. The seeded run, one process against the default number of workers.
run "$scratch/run-jobs1" "$binary" --seed "$seed" --jobs 1
alone_seconds=$seconds
alone="solved here $solved, ahead $ahead, cached $cached; peak ${own_peak} kB (time: ${peak_kb} kB)"
run "$scratch/run-default" "$binary" --seed "$seed"
default_seconds=$seconds
default="solved here $solved, ahead $ahead, cached $cached; peak ${own_peak} kB (time: ${peak_kb} kB), largest worker ${worker_peak} kB"
echo
echo "mlayout --seed $seed on the example, one run each"
echo "  --jobs 1:           ${alone_seconds} s  ($alone)"
echo "  default ($(nproc) jobs): ${default_seconds} s  ($default)"
echo "  default / --jobs 1: $(ratio "$default_seconds" "$alone_seconds")"
mask() { sed -E 's/[0-9]+\.[0-9]{2,3}/#/g' "$1"; }
same=yes
for file in stdout.txt Replication_Seq_Cost.xls Best_results.xls Fitness_Time.xls; do
  cmp -s <(mask "$scratch/run-jobs1/$file") <(mask "$scratch/run-default/$file") || same="no ($file differs)"
done
echo "  console and result files the same, durations masked: $same"

# 2. Cold cost of one plan: the program with workers and alone, and glpsol on its models.
costs="$scratch/cost"
mkdir -p "$costs"
cp "$example" "$costs/DATA32_1.txt"
for period in 0 1 2; do
  (cd "$costs" && "$binary" model --period "$period" "$plan" && mv model.lp "period$period.lp")
done
cost_default=()
cost_alone=()
cost_glpsol=()
for ((n = 0; n < repeats; n++)); do
  run "$costs/default-$n" "$binary" cost --no-cache "$plan"
  cost_default+=("$seconds")
  run "$costs/alone-$n" "$binary" cost --no-cache --jobs 1 "$plan"
  cost_alone+=("$seconds")
  start=$(date +%s.%N)
  for period in 0 1 2; do
    glpsol --lp "$costs/period$period.lp" --mir >/dev/null
  done
  cost_glpsol+=("$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.3f", e - s }')")
done
cost_default_median=$(printf '%s\n' "${cost_default[@]}" | median)
cost_alone_median=$(printf '%s\n' "${cost_alone[@]}" | median)
glpsol_median=$(printf '%s\n' "${cost_glpsol[@]}" | median)
run "$costs/counts" "$binary" cost --no-cache "$plan"
echo
echo "cold cost of '$plan', medians of $repeats runs"
echo "  mlayout cost --no-cache (default jobs): ${cost_default_median} s  (solved here $solved, ahead $ahead; largest worker ${worker_peak} kB)"
echo "  mlayout cost --no-cache --jobs 1:       ${cost_alone_median} s"
echo "  glpsol --lp --mir, the three models:    ${glpsol_median} s"
echo "  default / glpsol: $(ratio "$cost_default_median" "$glpsol_median")"

# 3. The records of one process against another build's.
if [ -n "$baseline" ]; then
  run "$scratch/baseline" "$baseline" --seed "$seed" --jobs 1
  echo
  echo "--seed $seed --jobs 1 against $baseline (${seconds} s there)"
  for file in Replication_Seq_Cost.xls Best_results.xls stdout.txt Fitness_Time.xls; do
    if cmp -s <(mask "$scratch/baseline/$file") <(mask "$scratch/run-jobs1/$file"); then
      echo "  $file: the same, durations masked"
    else
      echo "  $file: differs"
    fi
  done
fi

echo
load
