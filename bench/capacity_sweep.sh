#!/usr/bin/env bash
# The bundled example with every machine's capacities replaced, for upper capacities from 1e2
# to 2e9 and three kinds of lower capacity (0, the example's own, half the upper one):
#   1. `mlayout cost --jobs 1 --no-cache` of a few plans against `glpsol` on the same period
#      models (written with `mlayout model`): per data set, the period optima that agree, the
#      periods without a value from either, and those where both have one that differs;
#   2. `mlayout optimum`, which from an upper capacity of 1000 on must be the optimum of
#      capacity 1000 (capacities above the period's whole demand change no flow).
# Every disagreement is listed with the LP relaxation's optimum, solved by glpsol with a final
# check in exact arithmetic: a period optimum that equals it (all data are integers) is proven.
#
#   bench/capacity_sweep.sh BINARY [CAPACITIES...]
#
# Needs glpsol (glpk-utils).
set -euo pipefail

binary=$(realpath "${1:?usage: capacity_sweep.sh BINARY [CAPACITIES...]}")
shift
capacities=("$@")
if ((${#capacities[@]} == 0)); then
  capacities=(100 1000 10000 100000 1000000 10000000 20000000 50000000 100000000 200000000
    500000000 1000000000 2000000000)
fi
root=$(cd "$(dirname "$0")/.." && pwd)
example="$root/examples/DATA32_1.txt"
command -v glpsol >/dev/null || { echo "capacity_sweep.sh: glpsol is missing (glpk-utils)" >&2; exit 2; }
plans=("0 1 2 3 4 5/0 1 2 3 4 5/0 1 2 3 4 5" "3 2 4 0 1 5/3 5 4 0 1 2/3 5 4 1 0 2"
  "5 4 3 2 1 0/1 3 5 0 2 4/2 0 4 1 5 3" "2 0 5 3 1 4/4 1 0 5 3 2/1 5 2 4 0 3")
scratch=$(mktemp -d /tmp/mlayout-sweep-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# write_data UPPER LOWER OUT: the example with every upper capacity UPPER and every lower one
# LOWER ("own" keeps the example's, "half" is UPPER / 2).
write_data() {
  awk -v upper="$1" -v lower="$2" '
    /^Maximum machine capacity/ { print; section = 1; next }
    /^Minimum machine capacity/ { print; section = 2; next }
    /^[A-Za-z]/ { section = 0 }
    section == 1 { print $1 "\t" upper; next }
    section == 2 && lower == "half" { print $1 "\t" int(upper / 2); next }
    section == 2 && lower != "own" { print $1 "\t" lower; next }
    { print }' "$example" > "$3"
}

# glpsol_value MODEL [OPTIONS...]: the objective glpsol reports as optimal, or "none".
glpsol_value() {
  local model=$1
  shift
  glpsol --lp "$model" "$@" -o "$model.out" > /dev/null 2>&1 || true
  awk '/^Status:/ { optimal = ($2 == "OPTIMAL" || ($2 == "INTEGER" && $3 == "OPTIMAL")) }
       /^Objective:/ { value = $4 }
       END { if (optimal) printf "%d", value; else print "none" }' "$model.out"
}

# optimum_of FOLDER: the first line of `mlayout optimum` there.
optimum_of() {
  (cd "$1" && "$binary" optimum 2> /dev/null | awk '$1 == "optimum" { print $2 }') || true
}

declare -A reference  # lower kind -> optimum at capacity 1000
for lower in 0 own half; do
  mkdir -p "$scratch/reference-$lower"
  write_data 1000 "$lower" "$scratch/reference-$lower/DATA32_1.txt"
  reference[$lower]=$(optimum_of "$scratch/reference-$lower")
done

disagreements=()
printf '%-11s %-5s %-7s %-9s %-9s %-7s %s\n' capacity lower agree "no value" "no value" differ optimum
printf '%-11s %-5s %-7s %-9s %-9s %-7s %s\n' "" "" "" mlayout glpsol "" ""
for capacity in "${capacities[@]}"; do
  for lower in 0 own half; do
    work="$scratch/$capacity-$lower"
    mkdir -p "$work"
    write_data "$capacity" "$lower" "$work/DATA32_1.txt"
    agree=0 total=0 ours_none=0 theirs_none=0 differ=0
    for plan in "${plans[@]}"; do
      costs=$(cd "$work" && "$binary" cost --jobs 1 --no-cache $plan 2> /dev/null || true)
      for period in 0 1 2; do
        ours=$(awk -v p="$period" '$1 == "period" && $2 == p { print $3 }' <<< "$costs")
        ours=${ours:-none}
        (cd "$work" && "$binary" model --period "$period" $plan > /dev/null)
        theirs=$(glpsol_value "$work/model.lp")
        total=$((total + 1))
        [[ "$ours" == none ]] && ours_none=$((ours_none + 1))
        [[ "$theirs" == none ]] && theirs_none=$((theirs_none + 1))
        if [[ "$ours" != none && "$ours" == "$theirs" ]]; then
          agree=$((agree + 1))
          continue
        fi
        [[ "$ours" != none && "$theirs" != none ]] && differ=$((differ + 1))
        bound=$(glpsol_value "$work/model.lp" --nomip --nopresol --xcheck)
        disagreements+=("  $capacity $lower, plan $plan, period $period: mlayout $ours, glpsol $theirs, LP relaxation $bound")
      done
    done
    optimum=$(optimum_of "$work")
    note=""
    if ((capacity >= 1000)); then
      [[ "$optimum" == "${reference[$lower]}" ]] && note=" (as at 1000)" || note=" (at 1000: ${reference[$lower]})"
    fi
    printf '%-11s %-5s %-7s %-9s %-9s %-7s %s\n' "$capacity" "$lower" "$agree/$total" "$ours_none" \
      "$theirs_none" "$differ" "${optimum:-none}$note"
  done
done
if ((${#disagreements[@]} > 0)); then
  echo "disagreements:"
  printf '%s\n' "${disagreements[@]}"
fi
