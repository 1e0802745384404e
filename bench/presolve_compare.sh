#!/usr/bin/env bash
# Two builds of the program side by side in one session, on the bundled example:
#   1. a cold `mlayout cost --no-cache` of a permutation plan against `glpsol --lp --mir` on the
#      plan's three period models (median of REPS interleaved runs, and the ratio);
#   2. the seeded run `mlayout --seed 1` in a scratch folder with no standard input (wall time,
#      and whether the result files agree once durations are masked);
#   3. `mlayout optimum` with --jobs 1 and with the default number of workers.
#
#   bench/presolve_compare.sh BEFORE_BINARY AFTER_BINARY [REPS]
#
# Either binary may be left out as "-" to measure one build only. Needs glpsol (glpk-utils).
set -euo pipefail

before=${1:?usage: presolve_compare.sh BEFORE_BINARY AFTER_BINARY [REPS]}
after=${2:?usage: presolve_compare.sh BEFORE_BINARY AFTER_BINARY [REPS]}
reps=${3:-9}
root=$(cd "$(dirname "$0")/.." && pwd)
example="$root/examples/DATA32_1.txt"
plan="3 2 4 0 1 5/3 5 4 0 1 2/3 5 4 1 0 2"
scratch=$(mktemp -d /tmp/mlayout-compare-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

builds=()
[[ "$before" != "-" ]] && builds+=("before=$before")
[[ "$after" != "-" ]] && builds+=("after=$after")

now_ms() { date +%s%3N; }

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# 1. cost against glpsol
work="$scratch/cost"
mkdir -p "$work"
cp "$example" "$work/DATA32_1.txt"
first=${builds[0]#*=}
for period in 0 1 2; do
  (cd "$work" && "$first" model --period "$period" $plan > /dev/null && mv model.lp "p$period.lp")
done
declare -A times
for ((r = 0; r < reps; ++r)); do
  for entry in "${builds[@]}"; do
    name=${entry%%=*}
    binary=${entry#*=}
    start=$(now_ms)
    (cd "$work" && "$binary" cost --no-cache $plan > "$name.cost")
    times[$name]+="$(($(now_ms) - start)) "
  done
  start=$(now_ms)
  for period in 0 1 2; do glpsol --lp "$work/p$period.lp" --mir > /dev/null; done
  times[glpsol]+="$(($(now_ms) - start)) "
done
glpsol_ms=$(tr ' ' '\n' <<< "${times[glpsol]}" | grep . | median)
echo "cost --no-cache of $plan, median of $reps runs:"
echo "  glpsol --lp --mir on its three period models: $glpsol_ms ms"
for entry in "${builds[@]}"; do
  name=${entry%%=*}
  ms=$(tr ' ' '\n' <<< "${times[$name]}" | grep . | median)
  echo "  $name: $ms ms, $(awk -v a="$ms" -v b="$glpsol_ms" 'BEGIN {printf "%.2f", a / b}') of glpsol's time; $(head -1 "$work/$name.cost")"
done

# 2. the seeded run
mask() { sed -E 's/[0-9]+\.[0-9]{2,3}/#/g' "$1"; }
echo "mlayout --seed 1 on the example:"
for entry in "${builds[@]}"; do
  name=${entry%%=*}
  binary=${entry#*=}
  mkdir -p "$scratch/run-$name"
  cp "$example" "$scratch/run-$name/DATA32_1.txt"
  start=$(now_ms)
  (cd "$scratch/run-$name" && "$binary" --seed 1 < /dev/null > stdout.txt 2> stderr.txt)
  echo "  $name: $(awk -v t="$(($(now_ms) - start))" 'BEGIN {printf "%.1f", t / 1000}') s"
done
if [[ ${#builds[@]} -eq 2 ]]; then
  for file in Replication_Seq_Cost.xls Fitness_Time.xls Best_results.xls stdout.txt; do
    if cmp -s <(mask "$scratch/run-before/$file") <(mask "$scratch/run-after/$file"); then
      echo "  $file: the same, durations masked"
    else
      echo "  $file: differs, durations masked ($(diff <(mask "$scratch/run-before/$file") \
        <(mask "$scratch/run-after/$file") | grep -c '^[<>]') lines)"
    fi
  done
fi

# 3. the optimum over all permutation plans
echo "mlayout optimum on the example:"
for entry in "${builds[@]}"; do
  name=${entry%%=*}
  binary=${entry#*=}
  for jobs in 1 default; do
    args=()
    [[ "$jobs" != default ]] && args=(--jobs "$jobs")
    start=$(now_ms)
    result=$(cd "$work" && "$binary" optimum "${args[@]}" | head -1)
    echo "  $name, --jobs $jobs: $(awk -v t="$(($(now_ms) - start))" 'BEGIN {printf "%.1f", t / 1000}') s ($result)"
  done
done
