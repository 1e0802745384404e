#!/usr/bin/env bash
# Lazy evaluation against full evaluation on seeded run prefixes, per instance kind: QAPLIB
# instances of examples/benchmarks and generated 10 x 12 x 5 and 15 x 15 x 5 (medium). Each run
# is made twice, `--lazy on` and `--lazy off`, side by side, with `--evaluator direct --jobs 1`
# so that every period is solved in this process. Prints per run: the candidates asked below a
# bound, the share of them solved exactly, those rejected on the cheap bounds and on a cutoff,
# the CPU seconds of the two runs past a one-iteration run of the same seed (the start and the
# end of the run, which lazy evaluation does not change) and their ratio; and whether the two
# runs' console and result files are the same.
#
#   bench/lazy_bench.sh [BINARY]
#
# BINARY: the built program (default build/src/app/mlayout under the source tree). The machine
# is named with its load: on a shared machine the CPU seconds of the same program vary by a
# third from run to run, so there the instructions inside the evaluations are the measure
# (valgrind --tool=callgrind --toggle-collect='*evaluatePlan*' on each run).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
binary=$(realpath "${1:-$root/build/src/app/mlayout}")
[ -x "$binary" ] || { echo "lazy_bench.sh: no program at $binary" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$binary" generate --machines 10 --products 12 --periods 5 --seed 4 --out "$scratch/g10x12x5.txt"
"$binary" generate --machines 15 --products 15 --periods 5 --seed 2 --out "$scratch/g15x15x5.txt"

# NAME|DATA|ARGUMENTS of the runs (the one-iteration run takes ARGUMENTS with --iterations 1
# after them).
runs=(
  "deluge g10x12x5|$scratch/g10x12x5.txt|--iterations 60 --replications 1"
  "deluge g15x15x5|$scratch/g15x15x5.txt|--iterations 20 --replications 1"
  "anneal g10x12x5|$scratch/g10x12x5.txt|--search anneal --iterations 1500 --replications 1"
  "anneal g15x15x5|$scratch/g15x15x5.txt|--search anneal --iterations 400 --replications 1"
  "deluge nug20|$root/examples/benchmarks/nug20.txt|--iterations 30 --replications 1"
  "deluge had12|$root/examples/benchmarks/had12.txt|--iterations 100 --replications 1"
)

mask() { sed -E 's/[0-9]+\.[0-9]{2,3}/#/g' "$1"; }

# One run in a folder of its own: its CPU seconds (user and system) on standard output.
run() {
  local folder=$1 data=$2
  shift 2
  mkdir -p "$folder"
  cp "$data" "$folder/DATA32_1.txt"
  (cd "$folder" && MLAYOUT_STATS=1 /usr/bin/time -f "%U %S" -o cpu.txt "$binary" "$@" \
    </dev/null >console.txt 2>errors.txt) || true
  awk '{ print $1 + $2 }' "$folder/cpu.txt"
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
printf '%-18s %10s %8s %7s %7s %9s %9s %6s %s\n' run candidates exact cheap cutoff \
  "cpu on" "cpu off" ratio same
index=0
for entry in "${runs[@]}"; do
  IFS='|' read -r name data arguments <<<"$entry"
  index=$((index + 1))
  common="--seed 1 --evaluator direct --jobs 1 --quiet $arguments"
  # shellcheck disable=SC2086
  {
    run "$scratch/$index-on" "$data" $common >"$scratch/$index-on.cpu" &
    run "$scratch/$index-off" "$data" $common --lazy off >"$scratch/$index-off.cpu" &
    run "$scratch/$index-base" "$data" $common --iterations 1 --lazy off >"$scratch/$index-base.cpu" &
    wait
  }
  on=$(cat "$scratch/$index-on.cpu")
  off=$(cat "$scratch/$index-off.cpu")
  base=$(cat "$scratch/$index-base.cpu")
  stats=$(grep '^lazy stats:' "$scratch/$index-on/errors.txt" || true)
  read -r candidates exact cheap cutoff < <(echo "$stats" |
    sed -E 's/lazy stats: candidates ([0-9]+) solved exactly ([0-9]+) rejected on the cheap bound ([0-9]+) on a cutoff ([0-9]+)/\1 \2 \3 \4/' |
    awk 'NF == 4 { print; next } { print "0 0 0 0" }')
  same=yes
  for file in console.txt Replication_Seq_Cost.xls Best_results.xls Run_settings.txt; do
    cmp -s <(mask "$scratch/$index-on/$file") <(mask "$scratch/$index-off/$file") || same="no ($file)"
  done
  awk -v n="$name" -v c="$candidates" -v e="$exact" -v b="$cheap" -v k="$cutoff" -v on="$on" \
    -v off="$off" -v base="$base" -v same="$same" 'BEGIN {
      share = c > 0 ? sprintf("%.0f%%", 100 * e / c) : "-"
      a = on - base; z = off - base
      ratio = z > 0 ? sprintf("%.2f", a / z) : "-"
      printf "%-18s %10d %8s %7d %7d %9.2f %9.2f %6s %s\n", n, c, share, b, k, a, z, ratio, same
    }'
done
