#!/usr/bin/env bash
# Writes the instances of the tuning example with `mlayout generate` and their two lists:
# instances/train/*.txt (train-instances.txt), the set irace tunes on, and instances/test/*.txt
# (test-instances.txt), the set the tuned settings are compared on with the defaults. Both sets
# are drawn from the same sizes and tightness with different seeds. They are small, feasible
# instances on which a run with the defaults and --evaluator direct takes well under a second
# and does not always end at the same cost.
#
#   make_instances.sh     MLAYOUT names the program (default: mlayout on PATH)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mlayout=${MLAYOUT:-mlayout}

# set  machines products periods tightness seed
instances=(
  "train 6 6 4 tight 3"
  "train 6 6 4 tight 5"
  "train 6 6 4 tight 7"
  "train 6 6 4 tight 8"
  "train 6 6 4 medium 5"
  "train 6 7 4 tight 2"
  "train 6 7 4 tight 4"
  "train 7 6 3 tight 4"
  "test 6 6 4 tight 1"
  "test 6 6 4 tight 2"
  "test 6 6 4 tight 4"
  "test 6 6 4 tight 6"
  "test 6 6 4 medium 4"
  "test 7 6 3 tight 1"
  "test 7 6 3 tight 2"
  "test 7 6 3 tight 6"
)

cd "$here"
rm -rf instances
mkdir -p instances/train instances/test
: > train-instances.txt
: > test-instances.txt
for line in "${instances[@]}"; do
  read -r set machines products periods tightness seed <<< "$line"
  file=instances/$set/${machines}x${products}x${periods}-$tightness-$seed.txt
  "$mlayout" generate --machines "$machines" --products "$products" --periods "$periods" \
    --tightness "$tightness" --seed "$seed" --out "$file"
  echo "$file" >> "$set-instances.txt"
done
echo "wrote $(wc -l < train-instances.txt) training and $(wc -l < test-instances.txt) test instances in $here/instances"
