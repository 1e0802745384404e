#!/usr/bin/env bash
# The two evaluators on the bundled example, in one script so that every side meets the same
# machine:
#   1. `mlayout --seed S` with the MILP and --jobs 1, with the MILP and the default jobs (a worker
#      per core), with the direct evaluator and --jobs 1, and with the direct evaluator and the
#      default jobs: R runs each, taken in turn; the median wall time of each and its ratio to
#      the MILP's --jobs 1, and whether the records, the console (without the final solution's
#      values) and the best plan agree with it;
#   2. `mlayout optimum` with the MILP (default jobs) and with the direct evaluator: medians of R
#      runs and the ratio, and whether they print the same.
# The machine is shared: its load is printed before and after.
#
#   bench/evaluator_bench.sh [--seed S] [--repeats R] [BINARY]
#
# BINARY is the built program (default build/release/src/app/mlayout under the source tree).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seed=1
repeats=3
binary="$root/build/release/src/app/mlayout"
usage() {
  echo "usage: bench/evaluator_bench.sh [--seed S] [--repeats R] [BINARY]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --seed) [ $# -ge 2 ] || usage; seed=$2; shift 2 ;;
    --repeats) [ $# -ge 2 ] || usage; repeats=$2; shift 2 ;;
    -h | --help) usage ;;
    -*) echo "evaluator_bench.sh: unknown option '$1'" >&2; usage ;;
    *) binary=$1; shift ;;
  esac
done
[[ "$seed" =~ ^[0-9]+$ && "$repeats" =~ ^[1-9][0-9]*$ ]] || usage
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
[ -x "$binary" ] || { echo "evaluator_bench.sh: no program at $binary" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

seconds() { date +%s.%N; }
median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
mask() { sed -E 's/[0-9]+\.[0-9]{2,3}/#/g' "$1"; }
withoutValues() { grep -Ev '^[A-Z]+\([0-9,]+\) = -?[0-9]+$' "$1"; }

# One run of `mlayout ARGUMENTS` in folder NAME holding the example; prints its wall seconds.
runIn() {
  local name=$1
  shift
  mkdir -p "$scratch/$name"
  cp "$root/examples/DATA32_1.txt" "$scratch/$name/DATA32_1.txt"
  local start
  start=$(seconds)
  (cd "$scratch/$name" && "$binary" "$@" </dev/null >console.txt 2>errors.txt)
  echo "$(seconds) - $start" | bc
}

names=(milp-jobs1 milp-default direct-jobs1 direct-default)
declare -A options=(
  [milp-jobs1]="--jobs 1"
  [milp-default]=""
  [direct-jobs1]="--evaluator direct --jobs 1"
  [direct-default]="--evaluator direct"
)
declare -A times
for ((r = 1; r <= repeats; r++)); do
  for name in "${names[@]}"; do
    # shellcheck disable=SC2086
    times[$name]+="$(runIn "$name" --seed "$seed" ${options[$name]}) "
  done
done

echo
echo "mlayout --seed $seed on the bundled example, $repeats runs each (median seconds, ratio to milp --jobs 1):"
reference=$(tr ' ' '\n' <<<"${times[milp-jobs1]}" | grep . | median)
for name in "${names[@]}"; do
  value=$(tr ' ' '\n' <<<"${times[$name]}" | grep . | median)
  same=yes
  cmp -s <(mask "$scratch/$name/Replication_Seq_Cost.xls") <(mask "$scratch/milp-jobs1/Replication_Seq_Cost.xls") || same=no
  cmp -s <(withoutValues "$scratch/$name/console.txt" | mask /dev/stdin) \
    <(withoutValues "$scratch/milp-jobs1/console.txt" | mask /dev/stdin) || same=no
  cmp -s <(sed -n '1,/^BINARY/p;/^OBJECTIVE/,$p' "$scratch/$name/Best_results.xls") \
    <(sed -n '1,/^BINARY/p;/^OBJECTIVE/,$p' "$scratch/milp-jobs1/Best_results.xls") || same=no
  printf '  %-15s %9.3f s  ratio %.4f  same records, console and best plan: %s\n' "$name" \
    "$value" "$(echo "$value / $reference" | bc -l)" "$same"
done

echo
echo "mlayout optimum on the bundled example, $repeats runs each (median seconds):"
mkdir -p "$scratch/optimum"
cp "$root/examples/DATA32_1.txt" "$scratch/optimum/"
declare -A optimumTimes
for ((r = 1; r <= repeats; r++)); do
  for evaluator in milp direct; do
    start=$(seconds)
    (cd "$scratch/optimum" && "$binary" optimum --evaluator "$evaluator" >"$evaluator.txt" 2>/dev/null)
    optimumTimes[$evaluator]+="$(echo "$(seconds) - $start" | bc) "
  done
done
milp=$(tr ' ' '\n' <<<"${optimumTimes[milp]}" | grep . | median)
direct=$(tr ' ' '\n' <<<"${optimumTimes[direct]}" | grep . | median)
same=$(cmp -s "$scratch/optimum/milp.txt" "$scratch/optimum/direct.txt" && echo yes || echo no)
printf '  milp   %9.3f s\n  direct %9.3f s  ratio %.4f  same output: %s\n' "$milp" "$direct" \
  "$(echo "$direct / $milp" | bc -l)" "$same"
echo
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
