#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   fuzz/run.sh [seconds per target, default 60]
# Fails on a crash, a hang (-timeout), a leak or a sanitizer finding; the reproducer is left in
# fuzz/findings/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
out="$root/build/fuzz"
mkdir -p "$out" "$root/fuzz/findings"
flags=(-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -I "$root/src")

targets=(instance_reader)
clang++ "${flags[@]}" -o "$out/instance_reader_fuzz" "$root/fuzz/instance_reader_fuzz.cpp" \
  "$root/src/data/instance_reader.cpp"

if [ -f "$root/fuzz/lp_reader_fuzz.cpp" ]; then
  targets+=(lp_reader)
  clang++ "${flags[@]}" -o "$out/lp_reader_fuzz" "$root/fuzz/lp_reader_fuzz.cpp" \
    "$root"/src/solver/lp_reader.cpp
fi

status=0
for t in "${targets[@]}"; do
  work="$out/corpus-$t"
  mkdir -p "$work"
  echo "== $t: ${seconds}s"
  if ! "$out/${t}_fuzz" "$work" "$root/fuzz/corpus/$t" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -max_len=400000 -artifact_prefix="$root/fuzz/findings/$t-" \
      -print_final_stats=1 2>"$out/$t.log"; then
    status=1
    tail -n 40 "$out/$t.log"
  fi
  grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$out/$t.log" || true
done
exit $status
