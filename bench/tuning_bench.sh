#!/usr/bin/env bash
# The tuning example of examples/tuning, measured:
#
#   - the wall time of the test suite's irace run (the scenario with the test's tiny budget),
#     the median of --repeats runs;
#   - one real tuning run: irace on the training instances with the scenario's budget (or
#     --budget N), its wall time and its best configurations;
#   - on the test instances (not the training ones), --seeds seeds of every instance with the
#     defaults against the same with the best configuration's switches, both with
#     --evaluator direct through scripts/batch.sh, and the two `mlayout summary` tables side by
#     side: best, mean, mean seconds and mean evaluations per instance, and their ratios; and the
#     same for the defaults with as many replications as give them the evaluations the tuned
#     settings took (equal effort) against the tuned settings.
#
#   bench/tuning_bench.sh [--binary BINARY] [--budget N] [--parallel N] [--seed N] [--seeds N]
#                         [--repeats N] [--tuned 'SWITCHES'] [--out DIR]
#
# Defaults: build/release/src/app/mlayout, the scenario's maxExperiments, 8 runs at once (irace's
# --parallel and the batches' --jobs), irace seed 1, 10 seeds, 5 repeats. --tuned compares the
# given switches with the defaults and skips both irace runs (the comparison of settings tuned
# before; R is then not needed). The runs, irace's output and the batch folders go to --out DIR
# (kept), else to a scratch folder removed at the end. Needs GNU parallel, and R with irace
# (r-base-core, r-cran-irace) for the irace runs.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tuning=$root/examples/tuning
binary="$root/build/release/src/app/mlayout"
budget="" parallel=8 seed=1 seeds=10 repeats=5 tuned="" out=""
usage() {
  echo "usage: bench/tuning_bench.sh [--binary BINARY] [--budget N] [--parallel N] [--seed N]" \
    "[--seeds N] [--repeats N] [--tuned 'SWITCHES'] [--out DIR]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case "$1" in
    --binary) binary=$2 ;;
    --budget) budget=$2 ;;
    --parallel) parallel=$2 ;;
    --seed) seed=$2 ;;
    --seeds) seeds=$2 ;;
    --repeats) repeats=$2 ;;
    --tuned) tuned=$2 ;;
    --out) out=$2 ;;
    *) echo "tuning_bench.sh: unknown option '$1'" >&2; usage ;;
  esac
  shift 2
done
[ -x "$binary" ] || { echo "tuning_bench.sh: no program at $binary (build it first)" >&2; exit 1; }
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
export MLAYOUT=$binary

if [ -n "$out" ]; then
  mkdir -p "$out"
  work=$(cd "$out" && pwd)
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
now() { date +%s.%N; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
seconds_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

irace_program() {
  command -v Rscript > /dev/null || return 1
  local program
  program=$(Rscript -e 'cat(system.file("bin", "irace", package = "irace"))' 2> /dev/null) || return 1
  [ -x "$program" ] && echo "$program"
}

# The switches of irace's best configuration: the first line after its heading.
best_switches() {
  awk '/^# Best configurations as commandlines/ { getline; sub(/^[0-9]+ +/, ""); print; exit }' "$1"
}

if [ -z "$tuned" ]; then
  irace=$(irace_program) || { echo "tuning_bench.sh: R with irace is needed (r-cran-irace)" >&2; exit 1; }
  echo "irace: $irace, cores: $(nproc), load before: $(load)"

  # The test's run: tests/examples/tuning_test.cpp gives irace these options.
  test_options=(--max-experiments 12 --iterations 1 --first-test 2 --mu 2 --min-survival 1
    --seed 1 --parallel 2)
  times=()
  for ((r = 1; r <= repeats; ++r)); do
    rm -rf "$work/test-run" && mkdir -p "$work/test-run"
    start=$(now)
    "$irace" --scenario "$tuning/scenario.txt" --exec-dir "$work/test-run" "${test_options[@]}" \
      < /dev/null > "$work/test-run/irace.txt" 2>&1 ||
      { echo "tuning_bench.sh: the test's irace run failed; see $work/test-run/irace.txt" >&2; exit 1; }
    times+=("$(seconds_since "$start")")
  done
  echo "the test's irace run (${test_options[*]}): median $(printf '%s\n' "${times[@]}" | median) s" \
    "of $repeats (${times[*]}), load after: $(load)"

  budget_options=()
  [ -z "$budget" ] || budget_options=(--max-experiments "$budget")
  mkdir -p "$work/tuning"
  echo "tuning: irace --scenario examples/tuning/scenario.txt ${budget_options[*]} --seed $seed --parallel $parallel"
  start=$(now)
  "$irace" --scenario "$tuning/scenario.txt" --exec-dir "$work/tuning" "${budget_options[@]}" \
    --seed "$seed" --parallel "$parallel" < /dev/null > "$work/tuning/irace.txt" 2>&1 ||
    { echo "tuning_bench.sh: the tuning run failed; see $work/tuning/irace.txt" >&2; exit 1; }
  echo "tuning took $(seconds_since "$start") s, load after: $(load)"
  sed -n '/^# Best configurations as commandlines/,/^$/p' "$work/tuning/irace.txt"
  tuned=$(best_switches "$work/tuning/irace.txt")
  [ -n "$tuned" ] || { echo "tuning_bench.sh: no best configuration in $work/tuning/irace.txt" >&2; exit 1; }
fi

# Defaults against the tuned switches on the test instances.
test_instances=()
while read -r name; do test_instances+=("$tuning/$name"); done < "$tuning/test-instances.txt"
read -r -a tuned_switches <<< "$tuned"
compare() {
  local label=$1
  shift
  local start
  start=$(now)
  bash "$root/scripts/batch.sh" --out "$work/$label" --seeds "1-$seeds" --jobs "$parallel" \
    --evaluator direct "$@" \
    "${test_instances[@]}" > "$work/$label.tsv"
  echo "$label: ${#test_instances[@]} instances x $seeds seeds in $(seconds_since "$start") s"
}
# The two tables side by side, one line per instance, with the ratios second / first.
side_by_side() {
  awk -F '\t' -v first="$1" -v second="$2" '
    FNR == 1 { for (n = 1; n <= NF; ++n) column[$n] = n; ++file; next }
    file == 1 { a[$1] = $0; order[++count] = $1; next }
    { b[$1] = $0 }
    END {
      printf "%-16s %-32s | %-32s | %s\n", "", first, second, "ratios"
      printf "%-16s %6s %9s %7s %8s | %6s %9s %7s %8s | %6s %6s %6s\n", "instance", "best", "mean",
             "seconds", "evals", "best", "mean", "seconds", "evals", "mean", "secs", "evals"
      bs = column["best"]; mn = column["mean"]; sc = column["mean_seconds"]; ev = column["mean_evaluations"]
      for (i = 1; i <= count; ++i) {
        name = order[i]
        split(a[name], x, "\t"); split(b[name], y, "\t")
        printf "%-16s %6d %9.2f %7.2f %8.1f | %6d %9.2f %7.2f %8.1f | %6.3f %6.2f %6.2f\n", name,
               x[bs], x[mn], x[sc], x[ev], y[bs], y[mn], y[sc], y[ev], y[mn] / x[mn], y[sc] / x[sc],
               y[ev] / x[ev]
        meanRatio += log(y[mn] / x[mn]); secondsRatio += log(y[sc] / x[sc]); evalRatio += log(y[ev] / x[ev])
        if (y[bs] < x[bs]) ++lowerBest; else if (y[bs] > x[bs]) ++higherBest
        if (y[mn] < x[mn]) ++lowerMean; else if (y[mn] > x[mn]) ++higherMean
      }
      printf "geometric means of the ratios %s / %s: mean cost %.4f, seconds %.2f, evaluations %.2f\n",
             second, first, exp(meanRatio / count), exp(secondsRatio / count), exp(evalRatio / count)
      printf "%s lower / higher: best %d / %d, mean %d / %d of %d instances\n", second,
             lowerBest + 0, higherBest + 0, lowerMean + 0, higherMean + 0, count
    }' "$work/$1.tsv" "$work/$2.tsv"
}

echo "test instances: ${#test_instances[@]}, seeds 1-$seeds, load before: $(load)"
compare defaults
compare tuned "${tuned_switches[@]}"
echo "tuned: $tuned"
# The defaults given as many evaluations as the tuned settings took, through more replications
# (each replication of the defaults makes about as many evaluations as any other): whether the
# tuned settings do better than the defaults with the same effort.
replications=$(awk -F '\t' 'FNR == 1 { for (n = 1; n <= NF; ++n) if ($n == "mean_evaluations") c = n; next }
  FILENAME ~ /defaults.tsv$/ { d += $c; next } { t += $c }
  END { r = int(10 * t / d + 0.5); print (r < 1) ? 1 : r }' "$work/defaults.tsv" "$work/tuned.tsv")
compare equal-effort --replications "$replications"
echo "equal-effort: the defaults with --replications $replications"
echo
side_by_side defaults tuned
echo
side_by_side equal-effort tuned
echo "load after: $(load)"
