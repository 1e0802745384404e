#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (CMake with -DMLAYOUT_FUZZ=ON, into MLAYOUT_FUZZ_BUILD)
# and runs each for a bounded time.
#   fuzz/run.sh [seconds per target, default 60] [target...]
# Targets: instance_reader, lp_reader, lp_solve (the LP reader and GLPK through the solver
# stand-in); all three by default. The seeds are fuzz/corpus/instance_reader/ and
# fuzz/corpus/lp_reader/; what a run adds is kept under the build folder
# (MLAYOUT_FUZZ_BUILD, default build-fuzz/), not in the tree.
# Fails on a crash, a hang (-timeout), a leak or a sanitizer finding; the reproducer is left in
# fuzz/findings/. Prints the executions of each target. A reproducer, once the fault is mended,
# goes into fuzz/corpus/instance_reader/ or fuzz/corpus/lp_reader/: the corpus replay test
# (tests/reliability) runs every file there through the same checks in the default tests.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(instance_reader lp_reader lp_solve)
out=${MLAYOUT_FUZZ_BUILD:-$root/build-fuzz}
mkdir -p "$out" "$root/fuzz/findings"

for t in "${targets[@]}"; do
  case "$t" in
    instance_reader | lp_reader | lp_solve) ;;
    *)
      echo "unknown target '$t'" >&2
      exit 2 ;;
  esac
done

# The targets and what they link are in fuzz/CMakeLists.txt; the build's output goes to
# $out/build.log.
if ! { cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DMLAYOUT_FUZZ=ON -DBUILD_TESTING=OFF &&
  cmake --build "$out" -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]/%/_fuzz}"; } \
    >"$out/build.log" 2>&1; then
  tail -n 40 "$out/build.log"
  echo "!! the fuzz targets could not be built; log: $out/build.log"
  exit 1
fi

# Longest input per target (MLAYOUT_FUZZ_MAX_LEN overrides): short LP texts run far faster, and
# 16 KiB of a period model still holds over a thousand variable names.
maxLength() {
  if [ -n "${MLAYOUT_FUZZ_MAX_LEN:-}" ]; then
    echo "$MLAYOUT_FUZZ_MAX_LEN"
  elif [ "$1" = instance_reader ]; then
    echo 65536
  else
    echo 16384
  fi
}

seeds() {
  case "$1" in
    instance_reader) echo "$root/fuzz/corpus/instance_reader" ;;
    *) echo "$root/fuzz/corpus/lp_reader" ;;
  esac
}

status=0
for t in "${targets[@]}"; do
  work="$out/corpus-$t"
  mkdir -p "$work"
  echo "== $t: ${seconds}s"
  if ! "$out/fuzz/${t}_fuzz" "$work" "$(seeds "$t")" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -max_len="$(maxLength "$t")" -artifact_prefix="$root/fuzz/findings/$t-" \
      -print_final_stats=1 2>"$out/$t.log"; then
    status=1
    echo "!! $t failed; log: $out/$t.log"
    tail -n 40 "$out/$t.log"
  fi
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb|^#[0-9]+.*DONE' "$out/$t.log" || true
done
exit $status
