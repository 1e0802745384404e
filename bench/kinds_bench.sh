#!/usr/bin/env bash
# The two searches on generated instances of the program's own kind, where machines can make
# several products and every move is evaluated: each search with its defaults on 10 x 12 x 5 and
# 15 x 15 x 5 (machines x products x periods, medium tightness), five seeds each, and the best,
# mean and worst cost with the mean and total wall time of a run. The last line of each size
# says whether the anneal's best is at or below the deluge's, in no more mean wall time.
#
#   bench/kinds_bench.sh [BINARY [SEARCH...]]
#
# BINARY: the program (default build/src/app/mlayout). SEARCH: deluge and anneal by default.
# Every run is `mlayout --search S --seed K --evaluator direct --jobs J --quiet` with the default
# settings, in a scratch folder, one run at a time. The environment may give SEEDS (default
# "1 2 3 4 5"), JOBS (default 4: the machine is shared, so a run takes four cores, not all),
# SIZES (default "10x12x5 15x15x5") and KEEP (a folder that keeps every run's files). The instance
# of a size is the first of instance seeds 1 to 20 that `mlayout generate` writes (it refuses
# data without a solution). The load of the machine is printed before and after: wall times on
# a loaded machine are only comparable between runs made under the same load.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
binary=$(realpath "${1:-$root/build/src/app/mlayout}")
shift $(($# < 1 ? $# : 1))
searches=("$@")
[ ${#searches[@]} -gt 0 ] || searches=(deluge anneal)
seeds=${SEEDS:-1 2 3 4 5}
jobs=${JOBS:-4}
sizes=${SIZES:-10x12x5 15x15x5}
[ -x "$binary" ] || { echo "kinds_bench.sh: no program at $binary" >&2; exit 1; }
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "kinds_bench.sh: JOBS '$jobs' is no count" >&2; exit 2; }

if [ -n "${KEEP:-}" ]; then
  mkdir -p "$KEEP"
  scratch=$(realpath "$KEEP")
else
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
fi
load() { cut -d' ' -f1-3 /proc/loadavg; }
now() { date +%s.%N; }

echo "# cores: $(nproc), jobs a run: $jobs, load before: $(load)"
printf 'instance\tinstance_seed\tsearch\tbest\tmean\tworst\tmean_seconds\ttotal_seconds\n'
for size in $sizes; do
  [[ "$size" =~ ^([0-9]+)x([0-9]+)x([0-9]+)$ ]] ||
    { echo "kinds_bench.sh: size '$size' is not MxPxT" >&2; exit 2; }
  machines=${BASH_REMATCH[1]} products=${BASH_REMATCH[2]} periods=${BASH_REMATCH[3]}
  data="$scratch/$size.txt"
  instanceSeed=""
  for ((candidate = 1; candidate <= 20; candidate++)); do
    if "$binary" generate --machines "$machines" --products "$products" --periods "$periods" \
      --seed "$candidate" --out "$data" 2>/dev/null; then
      instanceSeed=$candidate
      break
    fi
  done
  [ -n "$instanceSeed" ] ||
    { echo "kinds_bench.sh: no instance seed of 1 to 20 gives $size a solution" >&2; exit 1; }
  declare -A best=() seconds=()
  for search in "${searches[@]}"; do
    costs=() times=()
    for seed in $seeds; do
      work="$scratch/$size-$search-$seed"
      mkdir -p "$work"
      cp "$data" "$work/DATA32_1.txt"
      start=$(now)
      (cd "$work" && "$binary" --search "$search" --seed "$seed" --evaluator direct \
        --jobs "$jobs" --quiet </dev/null >console.txt 2>errors.txt) ||
        { echo "kinds_bench.sh: $size $search seed $seed failed, see $work" >&2; exit 1; }
      end=$(now)
      costs+=("$(awk '/^Best Cost=/{cost=$3} END{print cost}' "$work/console.txt")")
      times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')")
    done
    line=$(printf '%s\n' "${costs[@]}" | awk -v name="$size" -v instanceSeed="$instanceSeed" \
      -v search="$search" -v seconds="${times[*]}" '
      { sum += $1; if (NR == 1 || $1 < best) best = $1; if (NR == 1 || $1 > worst) worst = $1 }
      END {
        runs = split(seconds, s, " "); total = 0; for (k in s) total += s[k]
        printf "%s\t%s\t%s\t%d\t%.1f\t%d\t%.2f\t%.2f\n", name, instanceSeed, search, best,
          sum / NR, worst, total / runs, total
      }')
    echo "$line"
    best[$search]=$(cut -f4 <<<"$line")
    seconds[$search]=$(cut -f7 <<<"$line")
  done
  if [ -n "${best[deluge]:-}" ] && [ -n "${best[anneal]:-}" ]; then
    awk -v size="$size" -v db="${best[deluge]}" -v ab="${best[anneal]}" \
      -v ds="${seconds[deluge]}" -v as="${seconds[anneal]}" 'BEGIN {
      printf "# %s: anneal best %d %s deluge best %d, mean time %.2f s %s %.2f s: %s\n", size,
        ab, (ab <= db) ? "<=" : ">", db, as, (as <= ds) ? "<=" : ">", ds,
        (ab <= db && as <= ds) ? "goal met" : "goal not met"
    }'
  fi
  unset best seconds
done
echo "# load after: $(load)"
