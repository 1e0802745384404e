#!/usr/bin/env bash
# Two builds of the program on the same seeded runs, with what each run wrote compared byte for
# byte: the console with its durations masked, "Replication_Seq_Cost.xls" with its durations
# masked, "Best_results.xls", "model.lp", "Search_trace.tsv" and "Run_settings.txt".
#
#   bench/same_results.sh [--quick] BEFORE_BINARY AFTER_BINARY
#
# The runs: on the bundled example `--seed 1`, `--seed 2 --jobs 4 --trace` and
# `--seed 1 --evaluator direct --trace`; on examples/instances/medium-8x8x4.txt the last two
# with the direct evaluator (the MILP takes hours there). `--quick` leaves out the MILP runs.
# Prints one line per run and file, and exits 1 when any differs.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
quick=0
if [ "${1:-}" = "--quick" ]; then
  quick=1
  shift
fi
before=${1:?usage: bench/same_results.sh [--quick] BEFORE_BINARY AFTER_BINARY}
after=${2:?usage: bench/same_results.sh [--quick] BEFORE_BINARY AFTER_BINARY}
for binary in "$before" "$after"; do
  [ -x "$binary" ] || { echo "same_results.sh: no program at $binary" >&2; exit 1; }
done
# The runs happen in folders of their own: a path relative to the caller's folder is made whole.
before=$(realpath "$before")
after=$(realpath "$after")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mask() { sed -E 's/[0-9]+\.[0-9]{2,3}/#/g' "$1"; }

runs=()
if [ "$quick" -eq 0 ]; then
  runs+=("example|--seed 1" "example|--seed 2 --jobs 4 --trace")
fi
runs+=("example|--seed 1 --evaluator direct --trace"
  "medium|--seed 1 --evaluator direct --trace"
  "medium|--seed 2 --jobs 4 --trace --evaluator direct")
declare -A data=([example]="$root/examples/DATA32_1.txt"
  [medium]="$root/examples/instances/medium-8x8x4.txt")

status=0
index=0
for run in "${runs[@]}"; do
  instance=${run%%|*}
  arguments=${run#*|}
  index=$((index + 1))
  for side in before after; do
    folder="$scratch/$index-$side"
    mkdir -p "$folder"
    cp "${data[$instance]}" "$folder/DATA32_1.txt"
    binary=$before
    [ "$side" = after ] && binary=$after
    # shellcheck disable=SC2086
    (cd "$folder" && "$binary" $arguments </dev/null >console.txt 2>errors.txt) || true
  done
  for file in console.txt errors.txt Replication_Seq_Cost.xls Best_results.xls model.lp \
    Search_trace.tsv Run_settings.txt; do
    a="$scratch/$index-before/$file"
    b="$scratch/$index-after/$file"
    if [ ! -e "$a" ] && [ ! -e "$b" ]; then continue; fi
    if [ -e "$a" ] && [ -e "$b" ] && cmp -s <(mask "$a") <(mask "$b"); then
      echo "same     $instance $arguments: $file"
    else
      echo "DIFFERS  $instance $arguments: $file"
      status=1
    fi
  done
done
exit "$status"
