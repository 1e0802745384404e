#!/usr/bin/env bash
# mlayout on generated instances larger than the bundled example, in one script so that every
# figure meets the same machine:
#   1. `mlayout --seed 1 --evaluator direct --quiet --trace` (with --jobs N when given, else the
#      program's default of a worker per core) on 10 x 12 x 5, 15 x 15 x 5 and 20 x 20 x 6
#      (machines x products x periods, medium tightness): wall time, evaluations (the lines of
#      Fitness_Time.xls), replications finished, the best cost, the period solves of the run
#      (settled in the main process + answers taken in from its workers, MLAYOUT_STATS=1), the
#      seconds and share of the wall time the main process spent in its own direct solves, and
#      the peak resident size (GNU time's maximum, the largest single process of the run); after
#      the table, the workers' groups: needed models, those the main process solved, spare
#      answers, the share of the models solved ahead that no group read, the wait on the groups
#      and the slowest needed model of each group, summed.
#      Then run_periods_bench record replays the same seeded search for as many evaluations in
#      one process: the distinct period models, the median, worst and total of their solve times.
#      A run that passes --cap seconds is stopped and reported as "over CAP s" with what it wrote
#      by then.
#   2. `mlayout optimum --evaluator direct` on N x N x 3 for N = 6 to 9: wall time and peak
#      size, or the program's refusal (it refuses what it cannot finish before any work).
#   3. `mlayout cost --evaluator milp --jobs 1` of three plans of permuted identity rows at
#      8 x 8 x 3 and 10 x 12 x 5: the wall time per period of each plan and their median.
# The instance seed is the first from 1 whose instance has a solution: a period's constraints do
# not depend on the row, so the identity plan settles it, and a seed without one is named. The
# machine is shared: its load is printed before and after.
#
#   bench/sizes_bench.sh [--binary PATH] [--jobs N] [--cap SECONDS]
#
# PATH is the built program (default build/release/src/app/mlayout under the source tree); the
# build's bench/run_periods_bench is taken beside it (its median and worst are left out when it
# is not built: configure with -DMLAYOUT_BENCHMARKS=ON). --cap defaults to 1800 seconds a run.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
binary="$root/build/release/src/app/mlayout"
jobs=""
cap=1800
usage() {
  echo "usage: bench/sizes_bench.sh [--binary PATH] [--jobs N] [--cap SECONDS]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --binary) [ $# -ge 2 ] || usage; binary=$2; shift 2 ;;
    --jobs) [ $# -ge 2 ] || usage; jobs=$2; shift 2 ;;
    --cap) [ $# -ge 2 ] || usage; cap=$2; shift 2 ;;
    -h | --help) usage ;;
    *) echo "sizes_bench.sh: unknown option '$1'" >&2; usage ;;
  esac
done
{ [[ -z "$jobs" || "$jobs" =~ ^[1-9][0-9]*$ ]] && [[ "$cap" =~ ^[1-9][0-9]*$ ]]; } || usage
[ -x "$binary" ] || { echo "sizes_bench.sh: no program at $binary (build it first)" >&2; exit 1; }
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
recorder=$(dirname "$binary")/../../bench/run_periods_bench
[ -x "$recorder" ] || recorder=""
gnuTime=/usr/bin/time
# GNU time gives the peak resident size; without it (Debian package time) only wall times.
"$gnuTime" -v true >/dev/null 2>&1 || gnuTime=""
jobOptions=()
[ -z "$jobs" ] || jobOptions=(--jobs "$jobs")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
load() { cut -d' ' -f1-3 /proc/loadavg; }
now() { date +%s.%N; }
secondsSince() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "cores: $(nproc), jobs: ${jobs:-the default}, cap: $cap s, load before: $(load)"
[ -n "$gnuTime" ] || echo "no GNU time at /usr/bin/time (package time): no peak sizes"
[ -n "$recorder" ] || echo "no bench/run_periods_bench beside the program: no solve medians"

# A plan of T rows, row s the identity row of N machines turned left by FIRST + s * STEP places.
turnedPlan() {
  local machines=$1 periods=$2 first=$3 step=$4 plan="" s u
  for ((s = 0; s < periods; s++)); do
    for ((u = 0; u < machines; u++)); do plan+="$(((u + first + s * step) % machines)) "; done
    plan+="/"
  done
  echo "${plan%/}"
}

# Writes the instance N x P x T of the first seed from 1 (of 20) with a solution to FILE and
# prints that seed; names on standard error every seed without one.
instanceWithSolution() {
  local machines=$1 products=$2 periods=$3 file=$4 seed
  for ((seed = 1; seed <= 20; seed++)); do
    "$binary" generate --machines "$machines" --products "$products" --periods "$periods" \
      --seed "$seed" --out "$file"
    # In the instance's folder: the command holds the folder it runs in.
    if [ "$(cd "$(dirname "$file")" && "$binary" cost --evaluator direct --jobs 1 \
      --data "$(basename "$file")" "$(turnedPlan "$machines" "$periods" 0 0)" 2>/dev/null |
      head -1)" != none ]; then
      echo "$seed"
      return 0
    fi
    echo "  ${machines} x ${products} x ${periods} seed $seed: no solution, the next seed" >&2
  done
  return 1
}

# Runs COMMAND... in the current folder with at most CAP seconds, its standard output and error
# to console.txt and errors.txt, GNU time's report to time.txt; prints the wall seconds and
# "over" when it was stopped. TERM ends the program and its workers; KILL follows after 30 s.
cappedRun() {
  local limit=$1 start status=0
  shift
  start=$(now)
  if [ -n "$gnuTime" ]; then
    "$gnuTime" -v -o time.txt timeout --kill-after=30 "$limit" "$@" </dev/null >console.txt \
      2>errors.txt || status=$?
  else
    timeout --kill-after=30 "$limit" "$@" </dev/null >console.txt 2>errors.txt || status=$?
  fi
  local wall
  wall=$(secondsSince "$start")
  # timeout's own status when it stopped the command; time passes it on.
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then echo "$wall over"; else echo "$wall"; fi
}
peakKilobytes() { [ -f time.txt ] && awk -F': ' '/Maximum resident set size/ { print $2 }' time.txt || echo -; }

echo
echo "1. mlayout --seed 1 --evaluator direct --quiet --trace${jobs:+ --jobs $jobs} (medium tightness):"
sizes=("10 12 5" "15 15 5" "20 20 6")
rows=()
notes=()
for size in "${sizes[@]}"; do
  read -r machines products periods <<<"$size"
  name="${machines}x${products}x${periods}"
  folder=$scratch/$name
  mkdir -p "$folder"
  seed=$(instanceWithSolution "$machines" "$products" "$periods" "$folder/data.txt") ||
    { rows+=("$name: no seed of 1 to 20 gives an instance with a solution"); continue; }
  read -r wall over < <(cd "$folder" && cappedRun "$cap" env MLAYOUT_STATS=1 "$binary" --data data.txt \
    --seed 1 --evaluator direct --quiet --trace "${jobOptions[@]}")
  # One duration per evaluation; the file ends in a blank after the last one.
  evaluations=$(grep -csE '[0-9]' "$folder/Fitness_Time.xls" || true)
  evaluations=${evaluations:-0}
  # A record's closing line: cost, seconds, evaluations.
  replications=$(grep -csE '^-?[0-9]+	 [0-9.]+	 [0-9]+' "$folder/Replication_Seq_Cost.xls" || true)
  best=$(sed -n 's/^Best Cost= *//p' "$folder/console.txt" | tail -1)
  [ -n "$best" ] || best=$(awk -F '\t' 'NR > 1 { b = $7 } END { print (b == "") ? "-" : b }' \
    "$folder/Search_trace.tsv")
  peak=$(cd "$folder" && peakKilobytes)
  here=$(sed -n 's/^direct stats: solved \([0-9]*\) handed to the MILP \([0-9]*\) seconds \([0-9.]*\)$/\1 \2 \3/p' \
    "$folder/errors.txt")
  ahead=$(sed -n 's/^solver stats: ahead \([0-9]*\) .*/\1/p' "$folder/errors.txt")
  # The workers' groups: needed models, those the main process solved, spare answers and how
  # many a later group read, the wait on the groups and the slowest model of each, summed.
  groups=$(sed -n 's/^solver stats: groups \([0-9]*\) needed \([0-9]*\) solved here \([0-9]*\) spare answered \([0-9]*\) read \([0-9]*\)$/\1 \2 \3 \4 \5/p' \
    "$folder/errors.txt")
  waits=$(sed -n 's/^solver stats: groups waited \([0-9.]*\) s, needed solves \([0-9.]*\) s, slowest of each \([0-9.]*\) s$/\1 \2 \3/p' \
    "$folder/errors.txt")
  if [ -n "$groups" ] && [ -n "$waits" ]; then
    read -r g n h a r <<<"$groups"
    read -r waited solving slowest <<<"$waits"
    notes+=("$(awk -v name="$name" -v g="$g" -v n="$n" -v h="$h" -v a="$a" -v r="$r" \
      -v w="$waited" -v s="$solving" -v l="$slowest" 'BEGIN {
        u = (n + a > 0) ? 100 * (a - r) / (n + a) : 0
        printf "%s: %d groups, %d needed models (%d solved by the main process), %d spare answered, %d read (%.0f%% of the models solved ahead never read); waited %.1fs on the groups, needed solves %.1fs, slowest of each %.1fs", name, g, n, h, a, r, u, w, s, l }')")
  fi
  solves="-" directShare="-"
  if [ -n "$over" ]; then
    timeText="over ${cap}s"
  elif [ -z "$here" ]; then
    timeText="${wall}s"
    notes+=("$name: the run ended without its statistics: $(tail -1 "$folder/errors.txt")")
  else
    timeText="${wall}s"
    read -r settled unproven directSeconds <<<"$here"
    solves="$settled+$ahead"
    [ "$unproven" = 0 ] || notes+=("$name: $unproven periods handed to the MILP")
    directShare=$(awk -v s="$directSeconds" -v w="$wall" 'BEGIN { printf "%.1fs=%.0f%%", s, 100 * s / w }')
  fi
  models="-" solveMedian="-" solveWorst="-" solveTotal="-"
  if [ -n "$recorder" ] && [ "$evaluations" -gt 0 ]; then
    # In a folder of its own: the replay writes the result files of a run too.
    mkdir -p "$folder/replay"
    cp "$folder/data.txt" "$folder/replay/"
    read -r recordWall recordOver < <(cd "$folder/replay" && cappedRun "$cap" "$recorder" record \
      data.txt records.txt --seed 1 --evaluations "$evaluations")
    # The figures from the records themselves, also those of a replay stopped at the cap.
    read -r models solveMedian solveWorst solveTotal < <(cut -d' ' -f3 "$folder/replay/records.txt" |
      sort -g | awk '{ v[NR] = $1; t += $1 } END {
        if (NR == 0) { print "0 - - -"; exit }
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%d %.0fus %.3fs %.1fs\n", NR, m, v[NR] / 1e6, t / 1e6 }')
    if [ -n "$recordOver" ]; then
      models+=" (replay over ${cap}s)"
      solveTotal+=" (over ${cap}s)"
    else
      recorded=$(sed -n 's/^\([0-9]*\) evaluations, .*/\1/p' "$folder/replay/console.txt")
      [ "$recorded" = "$evaluations" ] ||
        notes+=("$name: the one-process replay made $recorded evaluations, the run $evaluations")
      solveTotal+=" (${recordWall}s)"
    fi
  fi
  rows+=("$(printf '%s\t' "$name" "$seed" "$timeText" "$evaluations" "$replications" "$best" \
    "$solves" "$directShare" "$peak" "$models" "$solveMedian" "$solveWorst" "$solveTotal")")
done
{
  printf '%s\t' size seed wall evaluations replications best "solves here+ahead" "direct here" \
    "peak kB" models "solve median" worst "total (replay wall)"
  echo
  printf '%s\n' "${rows[@]}"
} | column -t -s $'\t'
[ ${#notes[@]} -eq 0 ] || printf '%s\n' "${notes[@]}"
echo "(models, solve median, worst and total: run_periods_bench record DATA OUT --seed 1"
echo " --evaluations E, the same search in one process, each distinct period model solved once)"
echo "load: $(load)"

echo
echo "2. mlayout optimum --evaluator direct${jobs:+ --jobs $jobs} on N x N x 3:"
for machines in 6 7 8 9; do
  folder=$scratch/optimum-$machines
  mkdir -p "$folder"
  seed=$(instanceWithSolution "$machines" "$machines" 3 "$folder/data.txt") ||
    { echo "  N = $machines: no seed of 1 to 20 gives an instance with a solution"; continue; }
  read -r wall over < <(cd "$folder" && cappedRun "$cap" "$binary" optimum --evaluator direct \
    --data data.txt "${jobOptions[@]}")
  if [ -n "$over" ]; then
    echo "  N = $machines (seed $seed): over $cap s"
  elif grep -q '^optimum ' "$folder/console.txt"; then
    printf '  N = %d (seed %d): %8.1f s  peak %s kB  %s\n' "$machines" "$seed" "$wall" \
      "$(cd "$folder" && peakKilobytes)" "$(head -1 "$folder/console.txt")"
  else
    echo "  N = $machines (seed $seed): refused after $wall s: $(grep -v '^optimum:' "$folder/errors.txt" | head -1)"
  fi
done
echo "load: $(load)"

echo
echo "3. mlayout cost --evaluator milp --jobs 1 --data DATA PLAN, wall seconds per period; the plans:"
echo "   every row the identity, every row turned by one place, row s turned by s places:"
for size in "8 8 3" "10 12 5"; do
  read -r machines products periods <<<"$size"
  name="${machines}x${products}x${periods}"
  folder=$scratch/milp-$name
  mkdir -p "$folder"
  seed=$(instanceWithSolution "$machines" "$products" "$periods" "$folder/data.txt") ||
    { echo "  $name: no seed of 1 to 20 gives an instance with a solution"; continue; }
  perPeriod=()
  texts=()
  # The identity in every period, every row turned by one, and row s turned by s places.
  for turn in "0 0" "1 0" "0 1"; do
    read -r first step <<<"$turn"
    plan=$(turnedPlan "$machines" "$periods" "$first" "$step")
    read -r wall over < <(cd "$folder" && cappedRun "$cap" "$binary" cost --evaluator milp \
      --jobs 1 --data data.txt "$plan")
    if [ -n "$over" ]; then
      texts+=("over $cap s")
    else
      value=$(awk -v w="$wall" -v t="$periods" 'BEGIN { printf "%.2f", w / t }')
      perPeriod+=("$value")
      texts+=("$value s ($(head -1 "$folder/console.txt"))")
    fi
  done
  middle=$(printf '%s\n' "${perPeriod[@]}" | median)
  summary="every plan over $cap s"
  [ -z "$middle" ] || summary="median $middle s a period"
  echo "  $name (seed $seed): $summary; plans: ${texts[*]}"
done
echo
echo "load after: $(load)"
