#!/usr/bin/env bash
# Makes the data files of this folder again from the QAPLIB instances in qaplib/ (n, then the
# two matrices; NAME.sln their published solution) with mlayout import, and writes each
# published solution's plan to NAME.plan. MLAYOUT names the program (default: mlayout on PATH).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
mlayout=${MLAYOUT:-mlayout}
for instance in qaplib/*.dat; do
  name=$(basename "$instance" .dat)
  "$mlayout" import qaplib "$instance" --out "$name.txt" --solution "qaplib/$name.sln" >"$name.plan"
done
