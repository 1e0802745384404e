#!/usr/bin/env bash
# The tree's C++ files as its .clang-format lays them out: names every tracked .cpp and .h file
# that clang-format would change, and exits 1 when there is one. `--fix` formats them in place.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
formatter=${CLANG_FORMAT:-clang-format}
command -v "$formatter" >/dev/null || { echo "check_format.sh: $formatter is not installed" >&2; exit 1; }
fix=0
[ "${1:-}" = "--fix" ] && fix=1
off=0
while IFS= read -r -d '' file; do
  if ! "$formatter" --style=file "$file" | cmp -s - "$file"; then
    if [ $fix -eq 1 ]; then
      "$formatter" --style=file -i "$file"
    else
      echo "$file: differs from .clang-format (scripts/check_format.sh --fix formats it)"
      off=$((off + 1))
    fi
  fi
done < <(git ls-files -z -- '*.cpp' '*.h')
[ $off -eq 0 ] || { echo "check_format.sh: $off files differ from .clang-format" >&2; exit 1; }
