#!/usr/bin/env bash
# Makes the files of this folder again from the QAPLIB instances in qaplib/ (NAME.dat: n, then
# the two matrices; NAME.sln: its published solution) with mlayout import: the data file
# NAME.txt, the plan of the published solution NAME.plan, and best-known.tsv, the published
# values by data digest as `mlayout summary --best-known` reads them. MLAYOUT names the program
# (default: mlayout on PATH).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
mlayout=${MLAYOUT:-mlayout}
{
  echo "# QAPLIB's published values of the instances of this folder: data digest, value, name"
  for instance in qaplib/*.dat; do
    name=$(basename "$instance" .dat)
    "$mlayout" import qaplib "$instance" --out "$name.txt" --solution "qaplib/$name.sln" \
      >"$name.plan"
    # The solution file: n, then the published value.
    value=$(tr -s ' \t\r\n' '\n' <"qaplib/$name.sln" | grep . | sed -n 2p)
    printf '%s\t%s\t%s\n' "$("$mlayout" digest --data "$name.txt")" "$value" "$name"
  done
} >best-known.tsv
