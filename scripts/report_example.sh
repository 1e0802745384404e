#!/usr/bin/env bash
# Makes docs/report-example.png, the README's picture of the report page, with the README's
# commands on the bundled example, or checks that the page has not changed its structure since.
#
#   report_example.sh            the picture and what it is checked against
#   report_example.sh --check    the check alone (fast: no search, no browser)
#
# Without --check: in a scratch folder holding a copy of examples/DATA32_1.txt it runs
# `mlayout --seed 1 --trace`, `mlayout optimum > optimum.txt` and `mlayout report`, then takes
# the page with headless chromium in a window 1280 pixels wide and as high as the page. It
# writes the picture to docs/report-example.png and keeps in docs/report-example/ the files the
# page was made of (Best_results.xls, Replication_Seq_Cost.xls, Search_trace.tsv, optimum.txt)
# and the page's structure (structure.txt: every element by its tag and classes, with their
# count; no text, no sizes, no pixels).
#
# With --check: it makes the page again of the kept files with `mlayout report` and compares
# its structure with the kept one. A page drawn otherwise (a section, a block, a flow, a row
# more or less) no longer matches the picture: the check then shows the difference and ends
# with status 1. Run the script without --check to make the picture again, and commit it with
# docs/report-example/.
#
# MLAYOUT names the program (default: build/release/src/app/mlayout of this tree when it is
# built, otherwise mlayout on PATH); CHROMIUM the browser (default: chromium on PATH).
#
# Exit status: 0 done (with --check: the structure is the kept one), 1 otherwise, 2 a usage
# error.
set -euo pipefail

me=${0##*/}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kept="$root/docs/report-example"
picture="$root/docs/report-example.png"
inputs=(Best_results.xls Replication_Seq_Cost.xls Search_trace.tsv optimum.txt)
width=1280

check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *)
    echo "usage: $me [--check]" >&2
    exit 2
    ;;
esac
[ $# -le 1 ] || { echo "usage: $me [--check]" >&2; exit 2; }

fail() {
  echo "$me: $*" >&2
  exit 1
}

if [ -n "${MLAYOUT:-}" ]; then
  mlayout=$MLAYOUT
elif [ -x "$root/build/release/src/app/mlayout" ]; then
  mlayout="$root/build/release/src/app/mlayout"
else
  mlayout=$(command -v mlayout) || fail "no mlayout: build it (scripts/quickstart.sh run) or set MLAYOUT"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/report-example.XXXXXX")
trap 'rm -rf "$work"' EXIT
run="$work/run"
mkdir "$run"
cp "$root/examples/DATA32_1.txt" "$run/"

# Every start tag as its tag and classes ("g.block.changed"), counted, in name order.
structure() {
  grep -oE '<[a-z][a-zA-Z0-9]*([[:space:]][^>]*)?>' "$1" |
    sed -E 's/^<([a-zA-Z0-9]+)([^>]*[[:space:]]class="([^"]*)")?.*$/\1 \3/' |
    sed -E 's/ +$//; s/ +/./g' |
    LC_ALL=C sort | uniq -c | awk '{ print $2, $1 }'
}

if [ "$check" -eq 1 ]; then
  for name in "${inputs[@]}" structure.txt; do
    [ -f "$kept/$name" ] || fail "$kept/$name is missing: run $me to make it"
  done
  for name in "${inputs[@]}"; do cp "$kept/$name" "$run/"; done
  (cd "$run" && "$mlayout" report) || fail "mlayout report failed on the files in $kept"
  structure "$run/Best_results.html" >"$work/structure.txt"
  if ! diff -u --label "kept: docs/report-example/structure.txt" --label "the page now" \
    "$kept/structure.txt" "$work/structure.txt" >"$work/difference.txt"; then
    cat "$work/difference.txt" >&2
    fail "the report page's structure is no longer the one docs/report-example.png shows (above);" \
      "run scripts/report_example.sh to make the picture again, and commit it with" \
      "docs/report-example/"
  fi
  echo "$me: the report page's structure is the one docs/report-example.png shows"
  exit 0
fi

if [ -n "${CHROMIUM:-}" ]; then
  chromium=$CHROMIUM
else
  chromium=$(command -v chromium) || fail "no chromium on PATH (Debian's chromium package)"
fi

echo "$me: running the README's commands on the bundled example in $run"
(
  cd "$run"
  "$mlayout" --seed 1 --trace </dev/null >console.txt
  "$mlayout" optimum >optimum.txt
  "$mlayout" report
) || fail "the README's commands failed in $run (its console is console.txt there)"

# The browser; it runs without its sandbox as root, which it refuses otherwise.
browse() {
  local options=(--headless --disable-gpu --no-first-run --disable-background-networking
    --disable-component-update --disable-sync --hide-scrollbars
    "--user-data-dir=$work/profile" "$@")
  [ "$(id -u)" -ne 0 ] || options=(--no-sandbox "${options[@]}")
  "$chromium" "${options[@]}" 2>>"$work/browser.txt"
}

# The page's height at this width, from a copy that writes it into the page.
sed 's#</body>#<script>document.body.setAttribute("data-height", document.documentElement.scrollHeight);</script></body>#' \
  "$run/Best_results.html" >"$run/measured.html"
height=$(browse --window-size=$width,800 --dump-dom "file://$run/measured.html" |
  sed -nE 's/.*data-height="([0-9]+)".*/\1/p' | head -n 1)
[ -n "$height" ] || fail "chromium did not render the page (see its messages: $(tail -n 3 "$work/browser.txt"))"

browse --window-size=$width,"$height" --screenshot="$work/page.png" "file://$run/Best_results.html" \
  >/dev/null || fail "chromium did not take the page"
[ -s "$work/page.png" ] || fail "chromium wrote no picture"

mkdir -p "$kept"
for name in "${inputs[@]}"; do cp "$run/$name" "$kept/"; done
structure "$run/Best_results.html" >"$kept/structure.txt"
cp "$work/page.png" "$picture"
echo "$me: wrote docs/report-example.png ($width x $height) and docs/report-example/"
