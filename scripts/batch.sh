#!/usr/bin/env bash
# Runs mlayout for every instance and seed, one run folder each, on GNU parallel or as one Slurm
# array job, then prints the summary table of the whole batch (mlayout summary DIR).
#
#   batch.sh --out DIR --seeds A-B [--jobs N] [--run-jobs N] [RUN OPTION VALUE]...
#            [--keep-models] [--sshloginfile FILE] INSTANCE...
#   batch.sh --slurm --out DIR --seeds A-B [--jobs N] [--run-jobs N] [RUN OPTION VALUE]...
#            [--partition NAME] [--account NAME] [--task-time TIME] [--task-mem SIZE]
#            [--sbatch OPTION]... [--keep-models] [--wait] [--dry-run] INSTANCE...
#
# Each run works in DIR/NAME/seed-S (NAME: the instance file's name without its extension; the
# names of the batch's own files joblog, jobs.tsv, run-options.txt, slurm and .batch.lock are
# refused), with the instance copied there as DATA32_1.txt, so that every folder is a complete record that plain
# `mlayout` repeats. The run is `mlayout --data DATA32_1.txt --seed S --quiet --jobs 1` in that
# folder, followed by the run options given; its console goes to console.txt, its messages to
# errors.txt. MLAYOUT names the program (default: mlayout on PATH). A run leaves its scratch
# model file model.lp behind (the model of its best plan over all periods: 180 MB at 30 machines,
# 582 MB at 40); it is removed once the run has ended, whatever its end, unless --keep-models
# is given.
#
# --run-jobs N gives every run N worker processes (mlayout --jobs N; default 1: the batch itself
# keeps the cores busy, and one worker per core in every run would oversubscribe them). The run
# options --search, --evaluator, --replications, --iterations, --rejections, --time-limit, --level-divisor
# and --move-failures go to every run with their values as given; mlayout checks them before any
# run starts. A batch keeps them in DIR/run-options.txt: calling it again with other ones is
# refused, like another list of instances or seeds.
#
# On parallel: the job log is DIR/joblog, and the same call again skips every finished run and
# runs the failed and unfinished ones once more; a run that failed is named at the end, with its
# exit status or signal and the file that holds its messages. --jobs is
# parallel's (default: one run per core, or one per N cores with --run-jobs N). --sshloginfile
# hands the runs to other machines through parallel's ssh logins (":" in the file is this
# machine); each of them needs mlayout on its PATH (or at the path MLAYOUT gives) and must see
# DIR and the instance files at the same paths, on a shared folder.
#
# With --slurm the runs are the tasks of one array job, submitted with sbatch from this machine
# (the cluster's login node); the job number is printed. The nodes must see DIR, the instance
# files and mlayout at the same paths. Each task has --run-jobs cores (--cpus-per-task);
# --partition, --account, --task-time (the time limit of each run) and --task-mem (its memory)
# are sbatch's --partition, --account, --time and --mem, and every --sbatch OPTION is one more
# sbatch option word (--sbatch --qos=long). --jobs caps the runs at once (the array's %N). The
# script submitted is kept as DIR/slurm/JOB.sh, and Slurm's own messages about its tasks go to
# DIR/slurm/JOB.txt. --wait waits for the job to end, then names the runs that did not finish and
# prints the summary; --dry-run prints the script instead of submitting it. The same call again
# submits only the runs whose folder `mlayout summary` does not find complete, and nothing when
# all are.
#
# Exit status: 0 every run finished and was summarised (with --slurm and no --wait: the job was
# submitted), 1 otherwise, 2 a usage error.
set -euo pipefail

me=${0##*/}
usage() {
  {
    echo "usage: $me --out DIR --seeds A-B [OPTION...] INSTANCE..."
    echo "       $me --slurm --out DIR --seeds A-B [OPTION...] [--wait] [--dry-run] INSTANCE..."
    echo "($me --help tells the options)"
  } >&2
  exit 2
}
usage_error() {
  echo "$me: $*" >&2
  usage
}
fail() {
  echo "$me: $*" >&2
  exit 1
}
help() {
  local text
  text=$(sed -n '2,/^set /{/^set /d;s/^# \{0,1\}//;p}' "${BASH_SOURCE[0]}")
  printf '%s\n' "${text//batch.sh/$me}"
  exit 0
}

# The options of the run that every run gets as given, in the order they are handed on: those
# that the program lists (mlayout --list-settings, one line each, the option first, then a tab).
# Without the program the list is empty, and the batch stops at the first of them (below).
run_option_names=()
declare -A run_option_known=() run_option_values=()
settings_program=$(command -v "${MLAYOUT:-mlayout}") || settings_program=""
settings_list=""
[ -z "$settings_program" ] ||
  settings_list=$("$settings_program" --list-settings </dev/null 2>/dev/null) || settings_list=""
while IFS=$'\t' read -r name _; do
  [[ "$name" =~ ^--[a-z][a-z-]*$ ]] || continue
  run_option_names+=("$name")
  run_option_known[$name]=1
done <<<"$settings_list"

out="" seeds="" jobs="" run_jobs=1 sshloginfile=""
keep_models=0 slurm=0 wait=0 dry_run=0 partition="" account="" task_time="" task_mem=""
sbatch_options=()
instances=()
while [ $# -gt 0 ]; do
  given=$1
  option=$1
  shift
  # --name=value is --name value.
  inline=0
  case "$option" in
    --*=*) value=${option#*=}; option=${option%%=*}; inline=1 ;;
  esac
  takes_value=0
  [ -z "$option" ] || takes_value=${run_option_known[$option]:-0}
  case "$option" in
    --out | --seeds | --jobs | --run-jobs | --sshloginfile | --partition | --account | \
      --task-time | --task-mem | --sbatch) takes_value=1 ;;
    --slurm | --wait | --dry-run | --keep-models | --help) [ "$inline" = 0 ] || usage_error "$option takes no value" ;;
  esac
  if [ "$takes_value" = 1 ] && [ "$inline" = 0 ]; then
    [ $# -gt 0 ] || usage_error "$option needs a value"
    value=$1
    shift
  fi
  case "$option" in
    --out) out=$value ;;
    --seeds) seeds=$value ;;
    --jobs) jobs=$value ;;
    --run-jobs) run_jobs=$value ;;
    --sshloginfile) sshloginfile=$value ;;
    --slurm) slurm=1 ;;
    --partition) partition=$value ;;
    --account) account=$value ;;
    --task-time) task_time=$value ;;
    --task-mem) task_mem=$value ;;
    --sbatch) sbatch_options+=("$value") ;;
    --wait) wait=1 ;;
    --keep-models) keep_models=1 ;;
    --dry-run) dry_run=1 ;;
    --help | -h) help ;;
    --) instances+=("$@"); break ;;
    -*)
      if [ "$takes_value" = 1 ]; then
        [ -z "${run_option_values[$option]+given}" ] || usage_error "$option is given twice"
        run_option_values[$option]=$value
      elif [ -z "$settings_program" ]; then
        fail "no mlayout to run: put it on PATH or name it in MLAYOUT (it tells the run options, such as '$option')"
      elif [ -z "$settings_list" ]; then
        fail "$settings_program does not list its run options (mlayout --list-settings), such as '$option'"
      else
        usage_error "unknown option '$given'"
      fi
      ;;
    *) instances+=("$given") ;;
  esac
done
[ -n "$out" ] && [ -n "$seeds" ] && [ ${#instances[@]} -gt 0 ] || usage
[[ "$seeds" =~ ^([0-9]{1,9})-([0-9]{1,9})$ ]] || usage_error "--seeds needs A-B, found '$seeds'"
first=$((10#${BASH_REMATCH[1]})) last=$((10#${BASH_REMATCH[2]}))
[ "$first" -le "$last" ] || usage_error "--seeds $seeds runs backwards"
if [ "$slurm" = 1 ]; then
  [ -z "$sshloginfile" ] || usage_error "--sshloginfile is parallel's; a Slurm job goes to the nodes Slurm gives it"
  # parallel checks its own --jobs; the array's %N is written here, and sbatch reads it only at
  # submission.
  if [ -n "$jobs" ]; then
    [[ "$jobs" =~ ^0*([1-9][0-9]{0,8})$ ]] ||
      usage_error "--jobs with --slurm caps the runs at once: expected a whole number 1 to 999999999, found '$jobs'"
    jobs=${BASH_REMATCH[1]}
  fi
else
  for given in "--partition:$partition" "--account:$account" "--task-time:$task_time" \
    "--task-mem:$task_mem" "--sbatch:${sbatch_options[*]}" "--wait:${wait#0}" "--dry-run:${dry_run#0}"; do
    [ -z "${given#*:}" ] || usage_error "${given%%:*} is for a Slurm job: add --slurm"
  done
fi

# The tools come first: nothing is read or made when the batch cannot start.
if [ "$slurm" = 1 ]; then
  [ "$dry_run" = 1 ] || command -v sbatch >/dev/null ||
    fail "no sbatch on PATH: --slurm submits the batch with Slurm's sbatch, on the cluster's login node"
else
  command -v parallel >/dev/null || fail "GNU parallel is needed (Debian package parallel)"
fi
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

# The runs, in the order of DIR/jobs.tsv (NAME, seed, instance path); run N is line N. Runs are
# found again by their instance name: two instances of one name would share folders.
out=$(realpath -ms -- "$out")
declare -A seen=()
joblist=""
run_names=("") run_seeds=("") run_paths=("")
for instance in "${instances[@]}"; do
  [ -f "$instance" ] && [ -r "$instance" ] || fail "cannot read the instance file '$instance'"
  case "$instance" in *$'\t'* | *$'\n'*) fail "the instance file name '$instance' holds a tab or a line end" ;; esac
  case "$instance" in */*) folder=${instance%/*} ;; *) folder=. ;; esac
  case "$folder" in /*) ;; "") folder=/ ;; *) folder=./$folder ;; esac
  name=${instance##*/}
  path=$(cd "$folder" && pwd)/$name
  name=${name%.*}
  case "$name" in
    "" | . | ..) fail "the instance file '$instance' gives no name for its folder" ;;
    # The batch's own files and folders stand beside the instances' folders.
    joblog | jobs.tsv | run-options.txt | slurm | .batch.lock)
      fail "the instance file '$instance' would have its runs in $out/$name, the batch's own; rename the instance file" ;;
  esac
  [ -z "${seen[$name]:-}" ] || fail "'$instance' and '${seen[$name]}' would share the folder $out/$name"
  seen[$name]=$instance
  for ((seed = first; seed <= last; seed++)); do
    joblist+=$(printf '%s\t%s\t%s' "$name" "$seed" "$path")$'\n'
    run_names+=("$name") run_seeds+=("$seed") run_paths+=("$path")
  done
done

# The words after --seed S of every run.
run_words=(--quiet --jobs "$run_jobs")
# What follows a run in its folder: its scratch model file is removed, and the run's exit status
# is the task's (a run ended by signal S gives 128 + S).
after_run='status=$?; exit $status;'
[ "$keep_models" = 1 ] || after_run='status=$?; rm -f model.lp; exit $status;'
recorded_options=""
for option in "${run_option_names[@]}"; do
  if [ -n "${run_option_values[$option]+given}" ]; then
    run_words+=("$option" "${run_option_values[$option]}")
    recorded_options+="$option $(printf '%q' "${run_option_values[$option]}")"$'\n'
  fi
done

# mlayout checks the run options as it reads its command line, before its data file: a run on a
# data file that is not there exits with 2 for a refused option and with 1 otherwise.
probe=$(mktemp -d)
probe_status=0
(cd "$probe" && "$mlayout" --data absent-DATA32_1.txt --seed 1 "${run_words[@]}" \
  </dev/null >/dev/null 2>errors.txt) || probe_status=$?
probe_message=$(head -n 1 "$probe/errors.txt" 2>/dev/null || true)
rm -rf "$probe"
case "$probe_status" in
  2) echo "$me: mlayout refuses the run options: $probe_message" >&2; exit 2 ;;
  126 | 127) fail "cannot run $mlayout" ;;
esac

# Whether the run folder holds a finished run, as the summary judges it.
run_complete() {
  "$mlayout" summary "$1" >/dev/null 2>&1 </dev/null
}

# A batch holds the same runs with the same options every time it is called.
if [ -f "$out/jobs.tsv" ]; then
  [ "$(cat "$out/jobs.tsv")"$'\n' = "$joblist" ] ||
    fail "$out holds a batch of other instances or seeds (see $out/jobs.tsv); use another --out"
  earlier_options=""
  [ ! -f "$out/run-options.txt" ] || earlier_options=$(cat "$out/run-options.txt")$'\n'
  [ "${earlier_options#$'\n'}" = "$recorded_options" ] ||
    fail "$out holds a batch run with other run options (see $out/run-options.txt); use another --out"
fi

# One batch at a time in a folder: two would run the same runs in the same folders.
take_lock() {
  mkdir -p "$out" || fail "cannot make the folder '$out'"
  if command -v flock >/dev/null; then
    exec 9>>"$out/.batch.lock" || fail "cannot make the lock file $out/.batch.lock"
    flock -n 9 || fail "another batch is running in $out"
  fi
}
# Writes the list of runs and their options into DIR.
record_batch() {
  printf '%s' "$joblist" >"$out/jobs.tsv"
  printf '%s' "$recorded_options" >"$out/run-options.txt"
}
runs=$((${#run_names[@]} - 1))
run_folder() { echo "$out/${run_names[$1]}/seed-${run_seeds[$1]}"; }
# Names run N, which did not finish: how it ended, when its exit status (STATUS, or "stopped"
# for a run that the job log does not see end) or the signal that ended it (SIGNAL) is known, and
# which of its files holds something.
report_unfinished() {
  local folder status=${2:-} signal=${3:-} how where
  folder=$(run_folder "$1")
  if [ ! -e "$folder/errors.txt" ]; then
    echo "$me: the run in $folder never started (the same call runs it)" >&2
    return
  fi
  # The shell that starts a run reports a run ended by signal S as status 128 + S.
  if [[ "$status" =~ ^[0-9]+$ ]] && [ "$status" -gt 128 ] && [ "$status" -le 192 ] &&
    [[ ! "$signal" =~ ^[1-9][0-9]*$ ]]; then
    signal=$((status - 128))
  fi
  if [[ "$signal" =~ ^[1-9][0-9]*$ ]]; then
    how="it was ended by signal $signal ($(kill -l "$signal" 2>/dev/null || echo unknown))"
  elif [[ "$status" =~ ^[1-9][0-9]*$ ]]; then
    how="it ended with exit status $status"
  elif [ "$status" = stopped ]; then
    how="it was stopped with the batch (the job log holds no end of it)"
  else
    how="it ended without its results"
  fi
  if [ -s "$folder/errors.txt" ]; then
    where="see its errors.txt"
  elif [ -s "$folder/console.txt" ]; then
    where="its errors.txt is empty; its console.txt holds what it printed"
  else
    where="its errors.txt and console.txt are empty"
  fi
  echo "$me: the run in $folder did not finish: $how; $where (the same call runs it again)" >&2
}

if [ "$slurm" = 0 ]; then
  take_lock
  record_batch
  options=(--joblog "$out/joblog" --resume-failed --colsep '\t')
  if [ -n "$jobs" ]; then
    options+=(--jobs "$jobs")
  elif [[ "$run_jobs" =~ ^[0-9]+$ ]] && [ $((10#$run_jobs)) -gt 1 ]; then
    # One run per run_jobs cores on every machine (parallel rounds the share up, to at least 1).
    share=$((100 / 10#$run_jobs))
    options+=(--jobs "$((share > 0 ? share : 1))%")
  fi
  [ -n "$sshloginfile" ] && options+=(--sshloginfile "$sshloginfile")
  # parallel quotes what it puts in for {1} {2} {3}; the rest of the line is quoted here. The
  # runs read no key at their end: their input is empty. The run's exit status is the job's, its
  # model file removed first.
  folder_words="$(printf '%q' "$out")/{1}/seed-{2}"
  parallel "${options[@]}" \
    "mkdir -p $folder_words && cp {3} $folder_words/DATA32_1.txt && cd $folder_words && {" \
    "$(printf '%q' "$job_mlayout") --data DATA32_1.txt --seed {2} $(printf '%q ' "${run_words[@]}")" \
    "</dev/null >console.txt 2>errors.txt; $after_run }" \
    :::: "$out/jobs.tsv" || true

  # The job log's last line for a job number is its last try (column 7 its exit status, 8 the
  # signal that ended it); a job with no line never ran, or was stopped with the batch.
  touch "$out/joblog"
  failed=$(awk -F'\t' -v jobs="$runs" '
    NR > 1 { done[$1] = $7 == 0 && $8 == 0; exitval[$1] = $7; signal[$1] = $8 }
    END {
      for (n = 1; n <= jobs; n++)
        if (!(n in done)) print n, "stopped"
        else if (!done[n]) print n, exitval[n], signal[n]
    }' "$out/joblog")
  status=0
  while read -r n exitval signal; do
    [ -n "$n" ] || continue
    report_unfinished "$n" "$exitval" "$signal"
    status=1
  done <<<"$failed"
  "$mlayout" summary "$out" || status=1
  exit "$status"
fi

# Slurm. A job of this batch that is still queued or running would run its runs a second time.
if command -v squeue >/dev/null && [ -d "$out/slurm" ]; then
  for script in "$out"/slurm/*.sh; do
    [ -f "$script" ] || continue
    job=${script##*/}
    job=${job%.sh}
    if [ -n "$(squeue -h -j "$job" -o %i 2>/dev/null)" ]; then
      fail "job $job of this batch is still in Slurm's queue (squeue -j $job); call again when it has ended, or scancel $job first"
    fi
  done
fi

# Slurm refuses an array larger than its MaxArraySize (indices 0 to MaxArraySize - 1).
max_array=""
if [ "$dry_run" = 0 ] && command -v scontrol >/dev/null; then
  max_array=$(scontrol show config 2>/dev/null | awk '$1 == "MaxArraySize" { print $3 }')
  [[ "$max_array" =~ ^[0-9]+$ ]] || max_array=""
fi
too_many() {
  fail "$1 runs are more than this cluster's MaxArraySize ($max_array) allows in one array job; split the instances over several --out folders under one folder (mlayout summary reads them all)"
}

# The runs to submit: line numbers of jobs.tsv whose folder holds no finished run. A folder
# without its best plan report holds none; only the others need the summary's judgement, which
# costs a call each: the runs that surely are to be made are counted against MaxArraySize first.
declare -A unfinished=()
for ((n = 1; n <= runs; n++)); do
  [ -f "$(run_folder "$n")/Best_results.xls" ] || unfinished[$n]=1
done
[ -z "$max_array" ] || [ ${#unfinished[@]} -lt "$max_array" ] || too_many ${#unfinished[@]}
todo=()
for ((n = 1; n <= runs; n++)); do
  if [ -n "${unfinished[$n]:-}" ] || ! run_complete "$(run_folder "$n")"; then
    todo+=("$n")
  fi
done
if [ ${#todo[@]} -eq 0 ]; then
  echo "$me: every run in $out is complete: nothing to submit" >&2
  [ "$dry_run" = 1 ] && exit 0
  take_lock
  "$mlayout" summary "$out"
  exit
fi

# A word on an #SBATCH line: sbatch splits those lines at blanks unless in double quotes.
sbatch_line() {
  case "$1" in
    *'"'* | *$'\n'* | *\\*) fail "'$1' cannot be written on an #SBATCH line (it holds a double quote, a backslash or a line end)" ;;
    *[[:space:]]*) printf '#SBATCH "%s"\n' "$1" ;;
    *) printf '#SBATCH %s\n' "$1" ;;
  esac
}

# The job script: array task K runs the K-th run to submit, as the local batch runs it.
slurm_script() {
  local array="0-$((${#todo[@]} - 1))" k=0 n
  [ -z "$jobs" ] || array+="%$jobs"
  echo "#!/bin/bash"
  echo "# The runs of the mlayout batch in $out that were not complete, one per array task"
  echo "# ($me --slurm); the same call again submits those that still are not. Slurm writes"
  echo "# its messages about the tasks in out/slurm, which must be there."
  sbatch_line "--job-name=mlayout-${out##*/}"
  sbatch_line "--array=$array"
  sbatch_line "--ntasks=1"
  sbatch_line "--cpus-per-task=$run_jobs"
  # Slurm reads % in a file name as a pattern: %% is a plain %.
  sbatch_line "--output=${out//%/%%}/slurm/%A.txt"
  sbatch_line "--open-mode=append"
  [ -z "$partition" ] || sbatch_line "--partition=$partition"
  [ -z "$account" ] || sbatch_line "--account=$account"
  [ -z "$task_time" ] || sbatch_line "--time=$task_time"
  [ -z "$task_mem" ] || sbatch_line "--mem=$task_mem"
  for option in ${sbatch_options[@]+"${sbatch_options[@]}"}; do sbatch_line "$option"; done
  echo "set -u"
  echo "out=$(printf '%q' "$out")"
  echo "# A run works in out/NAME/seed-S with the instance copied there; its input is empty."
  echo "run() {"
  echo '  local folder="$out/$1/seed-$2"'
  echo '  mkdir -p "$folder" && cp "$3" "$folder/DATA32_1.txt" && cd "$folder" || exit 1'
  if [ "$keep_models" = 1 ]; then
    echo "  exec $(printf '%q' "$job_mlayout") --data DATA32_1.txt --seed \"\$2\" $(printf '%q ' "${run_words[@]}")</dev/null >console.txt 2>errors.txt"
  else
    echo "  $(printf '%q' "$job_mlayout") --data DATA32_1.txt --seed \"\$2\" $(printf '%q ' "${run_words[@]}")</dev/null >console.txt 2>errors.txt"
    echo "  $after_run"
  fi
  echo "}"
  echo 'case "${SLURM_ARRAY_TASK_ID:-}" in'
  for n in "${todo[@]}"; do
    echo "  $k) run $(printf '%q' "${run_names[$n]}") ${run_seeds[$n]} $(printf '%q' "${run_paths[$n]}") ;;"
    k=$((k + 1))
  done
  echo '  *) echo "no run for array task ${SLURM_ARRAY_TASK_ID:-(none)}" >&2; exit 1 ;;'
  echo "esac"
}

script_text=$(slurm_script)
if [ "$dry_run" = 1 ]; then
  printf '%s\n' "$script_text"
  exit 0
fi

[ -z "$max_array" ] || [ ${#todo[@]} -lt "$max_array" ] || too_many ${#todo[@]}

take_lock
fresh=1
[ ! -f "$out/jobs.tsv" ] || fresh=0
record_batch
mkdir -p "$out/slurm" || fail "cannot make the folder $out/slurm"
submitted="$out/slurm/submitted.sh"
printf '%s\n' "$script_text" >"$submitted"

# sbatch prints the job number as soon as the job is queued; with --wait it then waits for the
# job's end, deaf to Ctrl-C. It runs in the background here, so that the number is printed at
# once and Ctrl-C (or SIGTERM, SIGHUP) ends the wait, leaving the job to Slurm.
count="${#todo[@]} runs"
[ ${#todo[@]} -ne 1 ] || count="1 run"
submit=(sbatch --parsable)
[ "$wait" = 0 ] || submit+=(--wait)
answer=$(mktemp)
messages=$(mktemp)
trap 'rm -f "$answer" "$messages"' EXIT
"${submit[@]}" "$submitted" >"$answer" 2>"$messages" </dev/null &
sbatch_pid=$!
stopped=""
trap 'stopped=130' INT
trap 'stopped=143' TERM
trap 'stopped=129' HUP
job=""
while [ -z "$job" ] && [ -z "$stopped" ] && kill -0 "$sbatch_pid" 2>/dev/null; do
  sleep 0.1
  job=$(head -n 1 "$answer" | cut -d';' -f1)
done
[ -n "$job" ] || job=$(head -n 1 "$answer" | cut -d';' -f1)
if [ -n "$job" ]; then
  mv "$submitted" "$out/slurm/$job.sh"
  echo "submitted $count as Slurm job $job"
fi
# wait returns early when a trapped signal comes.
sbatch_status=0
[ -n "$stopped" ] || wait "$sbatch_pid" || sbatch_status=$?
trap - INT TERM HUP
if [ -n "$stopped" ]; then
  kill "$sbatch_pid" 2>/dev/null || true
  [ -z "$job" ] || echo "$me: job $job goes on in Slurm's queue: scancel $job stops it; the same call afterwards reports and resumes" >&2
  exit "$stopped"
fi
if [ -z "$job" ]; then
  rm -f "$submitted"
  rmdir "$out/slurm" 2>/dev/null || true
  [ "$fresh" = 0 ] || rm -f "$out/jobs.tsv" "$out/run-options.txt"
  echo "$me: sbatch refused the job (status $sbatch_status):" >&2
  cat "$messages" >&2
  exit 1
fi
# Anything else sbatch said is passed on.
[ ! -s "$messages" ] || cat "$messages" >&2
[ "$wait" = 1 ] || exit 0

status=0
for n in "${todo[@]}"; do
  run_complete "$(run_folder "$n")" && continue
  report_unfinished "$n"
  status=1
done
if [ "$status" = 1 ] && [ -s "$out/slurm/$job.txt" ]; then
  echo "$me: Slurm's messages about the job's tasks are in $out/slurm/$job.txt" >&2
fi
"$mlayout" summary "$out" || status=1
exit "$status"
