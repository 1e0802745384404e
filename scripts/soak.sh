#!/usr/bin/env bash
# Repeated full runs of mlayout on the bundled example, each checked afterwards.
#   scripts/soak.sh [runs, default 3] [first seed, default 1]
# Run i uses seed (first seed + i - 1), in a scratch folder of its own, with standard input at
# its end. After each run:
#   - the run ended with status 0;
#   - every plan in "Replication_Seq_Cost.xls" (ten records) and in "Best_results.xls" has
#     three rows that are permutations of the machines 0 to 5;
#   - "mlayout cost" of each recorded plan gives the cost recorded with it (the replication's
#     cost, and the best plan's "OBJECTIVE VALUE");
#   - the console's two "Best Cost=" lines agree;
# and over all runs the peak resident memory (GNU time) stays flat: the largest peak may be at
# most 25% above the smallest. Prints one line per run and a summary; status 1 if a check
# failed.
# The program is $MLAYOUT_BINARY, or is built (Release) into $MLAYOUT_SOAK_BUILD, default
# build/soak/. Scratch folders are kept only with MLAYOUT_SOAK_KEEP=1.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-3}
firstSeed=${2:-1}
case "$runs$firstSeed" in
  *[!0-9]*) echo "usage: scripts/soak.sh [runs] [first seed]" >&2; exit 2 ;;
esac
timer=/usr/bin/time
if ! "$timer" -v true >/dev/null 2>&1; then
  echo "soak: GNU time is needed at $timer (Debian package time)" >&2
  exit 2
fi

binary=${MLAYOUT_BINARY:-}
if [ -z "$binary" ]; then
  build=${MLAYOUT_SOAK_BUILD:-$root/build/soak}
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target mlayout >/dev/null
  binary=$build/src/app/mlayout
fi
[ -x "$binary" ] || { echo "soak: no program at $binary" >&2; exit 2; }

scratchRoot=$(mktemp -d /tmp/mlayout-soak-XXXXXX)
if [ "${MLAYOUT_SOAK_KEEP:-0}" != 1 ]; then trap 'rm -rf "$scratchRoot"' EXIT; fi

failures=0
peaks=()
summary=()

# fail RUN MESSAGE: records a failed check.
fail() {
  echo "  FAIL run $1: $2"
  failures=$((failures + 1))
  runFailed=1
}

# Prints the plans of a file as one line of 18 numbers each: every run of three consecutive
# lines of six tab-ended numbers.
plansOf() {
  awk -F'\t' '
    function isPlanLine(   i) {
      if (NF != 7 || $7 != "") return 0
      for (i = 1; i <= 6; i++) if ($i !~ /^[0-9]+$/) return 0
      return 1
    }
    isPlanLine() { line[++n] = $1 " " $2 " " $3 " " $4 " " $5 " " $6
      if (n == 3) { print line[1] " " line[2] " " line[3]; n = 0 }
      next }
    { n = 0 }' "$1"
}

# Whether 18 numbers are three rows that are each a permutation of 0..5.
isPermutationPlan() {
  local numbers=($1)
  [ ${#numbers[@]} -eq 18 ] || return 1
  local row
  for row in 0 1 2; do
    local sorted
    sorted=$(printf '%s\n' "${numbers[@]:$((row * 6)):6}" | sort -n | tr '\n' ' ')
    [ "$sorted" = "0 1 2 3 4 5 " ] || return 1
  done
}

for ((n = 1; n <= runs; n++)); do
  seed=$((firstSeed + n - 1))
  work=$scratchRoot/run$n
  mkdir -p "$work"
  cp "$root/examples/DATA32_1.txt" "$work/"
  runFailed=0
  echo "== run $n: seed $seed in $work"
  set +e
  (cd "$work" && "$timer" -v -o "$work/time.txt" "$binary" --seed "$seed" \
      </dev/null >"$work/console.txt" 2>"$work/errors.txt")
  status=$?
  set -e
  peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
  elapsed=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$work/time.txt")
  peaks+=("${peak:-0}")
  [ "$status" -eq 0 ] || fail "$n" "exit status $status ($(tail -n 1 "$work/errors.txt"))"

  # The ten records: plan, cost.
  mapfile -t recordPlans < <(plansOf "$work/Replication_Seq_Cost.xls")
  mapfile -t recordCosts < <(awk -F'\t' '/^-?[0-9]+\t [0-9]+\.[0-9][0-9]\t [0-9]+\t $/ { print $1 }' \
    "$work/Replication_Seq_Cost.xls")
  [ ${#recordPlans[@]} -eq 10 ] || fail "$n" "${#recordPlans[@]} plans in Replication_Seq_Cost.xls"
  [ ${#recordCosts[@]} -eq 10 ] || fail "$n" "${#recordCosts[@]} costs in Replication_Seq_Cost.xls"

  # The best plan and its objective.
  mapfile -t bestPlans < <(plansOf "$work/Best_results.xls")
  objective=$(awk 'previous == "OBJECTIVE VALUE" { sub(/\t$/, ""); print } { previous = $0 }' \
    "$work/Best_results.xls")
  [ ${#bestPlans[@]} -eq 1 ] || fail "$n" "${#bestPlans[@]} plans in Best_results.xls"

  plans=("${recordPlans[@]}" "${bestPlans[@]}")
  costs=("${recordCosts[@]}" "$objective")
  checked=0
  for ((p = 0; p < ${#plans[@]}; p++)); do
    plan=${plans[$p]}
    isPermutationPlan "$plan" || fail "$n" "plan '$plan' has a row that is not a permutation"
    recorded=${costs[$p]:-}
    costed=$(cd "$work" && "$binary" cost --data DATA32_1.txt $plan 2>>"$work/cost_errors.txt" |
      head -n 1)
    if [ "$costed" != "$recorded" ]; then
      fail "$n" "plan '$plan' is recorded with cost '$recorded' but costs '$costed'"
    fi
    checked=$((checked + 1))
  done

  mapfile -t bestCosts < <(sed -n 's/^Best Cost= *//p' "$work/console.txt")
  if [ ${#bestCosts[@]} -ne 2 ] || [ "${bestCosts[0]}" != "${bestCosts[1]}" ]; then
    fail "$n" "the Best Cost lines are '${bestCosts[*]:-}'"
  fi

  result=ok
  [ "$runFailed" -eq 0 ] || result=FAILED
  line=$(printf 'run %d seed %d: status %d, %s, peak RSS %s KiB, best cost %s, %d plans costed: %s' \
    "$n" "$seed" "$status" "$elapsed" "${peak:-?}" "${bestCosts[0]:-?}" "$checked" "$result")
  echo "  $line"
  summary+=("$line")
done

# Peak memory from run to run.
lowest=${peaks[0]}
highest=${peaks[0]}
for p in "${peaks[@]}"; do
  [ "$p" -lt "$lowest" ] && lowest=$p
  [ "$p" -gt "$highest" ] && highest=$p
done
spread=$(awk -v lo="$lowest" -v hi="$highest" 'BEGIN { printf "%.1f", (lo > 0) ? 100 * (hi - lo) / lo : 0 }')
if [ "$lowest" -le 0 ] || [ $((highest * 100)) -gt $((lowest * 125)) ]; then
  echo "  FAIL peak memory is not flat: $lowest to $highest KiB"
  failures=$((failures + 1))
fi

echo "== soak summary: $runs runs of $binary"
printf '%s\n' "${summary[@]}"
echo "peak RSS from $lowest to $highest KiB (spread $spread%)"
if [ "$failures" -eq 0 ]; then
  echo "all checks passed"
else
  echo "$failures checks failed"
  exit 1
fi
