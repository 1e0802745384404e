#!/usr/bin/env bash
# Makes the instances of this folder again with mlayout generate (the same files for the same
# arguments): three of the classic size, one of each tightness, and one of 8 machines, 8
# products and 4 periods. MLAYOUT names the program (default: mlayout on PATH).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
mlayout=${MLAYOUT:-mlayout}
for tightness in tight medium loose; do
  "$mlayout" generate --machines 6 --products 6 --periods 3 --seed 1 --tightness "$tightness" \
    --out "$tightness-6x6x3.txt"
done
"$mlayout" generate --machines 8 --products 8 --periods 4 --seed 1 --tightness medium \
  --out medium-8x8x4.txt
