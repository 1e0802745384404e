#!/usr/bin/env bash
# Runs mlayout for every instance and seed on GNU parallel, one run folder each, then prints the
# summary table of the whole batch (mlayout summary DIR).
#
#   batch.sh --out DIR --seeds A-B [--jobs N] [--sshloginfile FILE] INSTANCE...
#
# Each run works in DIR/NAME/seed-S (NAME: the instance file's name without its extension), with
# the instance copied there as DATA32_1.txt, so that every folder is a complete record that plain
# `mlayout` repeats. The run is `mlayout --data DATA32_1.txt --seed S --quiet` in that folder; its
# console goes to console.txt, its messages to errors.txt. MLAYOUT names the program (default:
# mlayout on PATH).
#
# parallel keeps its job log in DIR/joblog: the same call again skips every finished run and runs
# the failed and unfinished ones once more; a run that failed is named at the end. --jobs is
# parallel's (default: one run per core). --sshloginfile hands the runs to other machines through
# parallel's ssh logins (":" in the file is this machine); each of them needs mlayout on its PATH
# (or at the path MLAYOUT gives) and must see DIR and the instance files at the same paths, on a
# shared folder. Exit status: 0 every run finished and was summarised, 1 otherwise, 2 a usage
# error.
set -euo pipefail

me=$(basename "$0")
usage() {
  echo "usage: $me --out DIR --seeds A-B [--jobs N] [--sshloginfile FILE] INSTANCE..." >&2
  exit 2
}
fail() {
  echo "$me: $*" >&2
  exit 1
}

out="" seeds="" jobs="" sshloginfile=""
instances=()
while [ $# -gt 0 ]; do
  case "$1" in
    --out) [ $# -ge 2 ] || usage; out=$2; shift 2 ;;
    --seeds) [ $# -ge 2 ] || usage; seeds=$2; shift 2 ;;
    --jobs) [ $# -ge 2 ] || usage; jobs=$2; shift 2 ;;
    --sshloginfile) [ $# -ge 2 ] || usage; sshloginfile=$2; shift 2 ;;
    --help|-h) sed -n '2,/^set /{/^set /d;s/^# \{0,1\}//;p}' "${BASH_SOURCE[0]}"; exit 0 ;;
    --) shift; instances+=("$@"); break ;;
    -*) echo "$me: unknown option '$1'" >&2; usage ;;
    *) instances+=("$1"); shift ;;
  esac
done
[ -n "$out" ] && [ -n "$seeds" ] && [ ${#instances[@]} -gt 0 ] || usage
[[ "$seeds" =~ ^([0-9]{1,9})-([0-9]{1,9})$ ]] || { echo "$me: --seeds needs A-B, found '$seeds'" >&2; usage; }
first=$((10#${BASH_REMATCH[1]})) last=$((10#${BASH_REMATCH[2]}))
[ "$first" -le "$last" ] || { echo "$me: --seeds $seeds runs backwards" >&2; usage; }
command -v parallel >/dev/null || fail "GNU parallel is needed (Debian package parallel)"
# The summary runs here, and so do the runs unless they go to other machines.
mlayout=$(command -v "${MLAYOUT:-mlayout}") ||
  fail "no mlayout to run: put it on PATH or name it in MLAYOUT"
case "$mlayout" in /*) ;; *) mlayout="$PWD/$mlayout" ;; esac
job_mlayout=$mlayout
if [ -n "$sshloginfile" ]; then
  [ -r "$sshloginfile" ] || fail "cannot read the ssh login file '$sshloginfile'"
  # A bare name is looked up on each machine's PATH; a path is the same path everywhere.
  case "${MLAYOUT:-mlayout}" in */*) ;; *) job_mlayout=${MLAYOUT:-mlayout} ;; esac
fi

mkdir -p "$out" || fail "cannot make the folder '$out'"
out=$(cd "$out" && pwd)
# One batch at a time in a folder: two would run the same runs in the same folders.
if command -v flock >/dev/null; then
  exec 9>>"$out/.batch.lock" || fail "cannot make the lock file $out/.batch.lock"
  flock -n 9 || fail "another batch is running in $out"
fi

# Runs are found again by their instance name: two instances of one name would share folders.
declare -A seen=()
joblist=$(mktemp)
trap 'rm -f "$joblist"' EXIT
for instance in "${instances[@]}"; do
  [ -f "$instance" ] && [ -r "$instance" ] || fail "cannot read the instance file '$instance'"
  case "$instance" in *$'\t'* | *$'\n'*) fail "the instance file name '$instance' holds a tab or a line end" ;; esac
  path=$(cd "$(dirname "$instance")" && pwd)/$(basename "$instance")
  name=$(basename "$instance")
  name=${name%.*}
  [ -n "$name" ] || fail "the instance file '$instance' gives no name for its folder"
  [ -z "${seen[$name]:-}" ] || fail "'$instance' and '${seen[$name]}' would share the folder $out/$name"
  seen[$name]=$instance
  for ((seed = first; seed <= last; seed++)); do
    printf '%s\t%s\t%s\n' "$name" "$seed" "$path" >>"$joblist"
  done
done

# parallel resumes by job number: the same folder must get the same list of runs every time.
if [ -f "$out/joblog" ] && ! cmp -s "$joblist" "$out/jobs.tsv"; then
  fail "$out holds a batch of other instances or seeds (see $out/jobs.tsv); use another --out"
fi
cat "$joblist" >"$out/jobs.tsv"

options=(--joblog "$out/joblog" --resume-failed --colsep '\t')
[ -n "$jobs" ] && options+=(--jobs "$jobs")
[ -n "$sshloginfile" ] && options+=(--sshloginfile "$sshloginfile")
# parallel quotes what it puts in for {1} {2} {3}; the rest of the line is quoted here. The runs
# read no key at their end: their input is empty.
run_folder="$(printf '%q' "$out")/{1}/seed-{2}"
parallel "${options[@]}" \
  "mkdir -p $run_folder && cp {3} $run_folder/DATA32_1.txt && cd $run_folder &&" \
  "$(printf '%q' "$job_mlayout") --data DATA32_1.txt --seed {2} --quiet" \
  "</dev/null >console.txt 2>errors.txt" \
  :::: "$out/jobs.tsv" || true

# The job log's last line for a job number is its last try (column 7 its exit status, 8 the
# signal that ended it); a job with no line never ran.
touch "$out/joblog"
failed=$(awk -F'\t' -v jobs="$(wc -l <"$out/jobs.tsv")" '
  NR > 1 { status[$1] = ($7 == 0 && $8 == 0) ? "done" : "failed" }
  END { for (n = 1; n <= jobs; n++) if (status[n] != "done") print n }' "$out/joblog")
status=0
for n in $failed; do
  IFS=$'\t' read -r name seed _ < <(sed -n "${n}p" "$out/jobs.tsv")
  echo "$me: the run in $out/$name/seed-$seed did not finish; see its errors.txt (the same call runs it again)" >&2
  status=1
done

"$mlayout" summary "$out" || status=1
exit "$status"
