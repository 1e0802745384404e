#!/usr/bin/env bash
# The QAPLIB comparison a paper prints: each search with its defaults on each benchmark instance,
# five seeds each, and the best, mean and worst cost with their gaps to the published value, and
# the mean wall time of a run.
#
#   bench/qaplib_bench.sh [BINARY [FOLDER [SEARCH...]]]
#
# BINARY: the program (default build/src/app/mlayout). FOLDER: the data files NAME.txt with the
# published values in qaplib/NAME.sln (its second line; default examples/benchmarks). SEARCH:
# deluge and anneal by default. Every run is `mlayout --search S --seed K --evaluator direct
# --quiet` with the default settings, in a scratch folder. SEEDS (environment) gives the seeds
# (default "1 2 3 4 5"). Prints one tab-separated line per instance and search.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
binary=$(realpath "${1:-$root/build/src/app/mlayout}")
folder=$(realpath "${2:-$root/examples/benchmarks}")
shift $(($# < 2 ? $# : 2))
searches=("$@")
[ ${#searches[@]} -gt 0 ] || searches=(deluge anneal)
seeds=${SEEDS:-1 2 3 4 5}
[ -x "$binary" ] || { echo "qaplib_bench.sh: no program at $binary" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

printf 'instance\tn\tknown\tsearch\tbest\tmean\tworst\tgap_best_pct\tgap_mean_pct\tmean_seconds\n'
for data in "$folder"/*.txt; do
  name=$(basename "$data" .txt)
  solution="$folder/qaplib/$name.sln"
  [ -f "$solution" ] || continue
  n=$(sed -n 1p "$solution" | tr -d ' \r')
  known=$(sed -n 2p "$solution" | awk '{print $NF}' | tr -d '\r')
  for search in "${searches[@]}"; do
    costs=() seconds=()
    for seed in $seeds; do
      work="$scratch/$name-$search-$seed"
      mkdir -p "$work"
      cp "$data" "$work/DATA32_1.txt"
      start=$(date +%s.%N)
      (cd "$work" && "$binary" --search "$search" --seed "$seed" --evaluator direct --quiet \
        </dev/null >console.txt 2>errors.txt) ||
        { echo "qaplib_bench.sh: $name $search seed $seed failed, see $work" >&2; exit 1; }
      end=$(date +%s.%N)
      costs+=("$(awk '/^Best Cost=/{cost=$3} END{print cost}' "$work/console.txt")")
      seconds+=("$(echo "$end - $start" | bc)")
    done
    printf '%s\n' "${costs[@]}" | awk -v name="$name" -v n="$n" -v known="$known" \
      -v search="$search" -v seconds="${seconds[*]}" '
      { sum += $1; if (NR == 1 || $1 < best) best = $1; if (NR == 1 || $1 > worst) worst = $1 }
      END {
        split(seconds, s, " "); total = 0; for (k in s) total += s[k]
        mean = sum / NR
        printf "%s\t%s\t%s\t%s\t%d\t%.1f\t%d\t%.2f\t%.2f\t%.2f\n", name, n, known, search, best,
          mean, worst, 100 * (best - known) / known, 100 * (mean - known) / known, total / NR
      }'
  done
done
