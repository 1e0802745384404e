#!/usr/bin/env bash
# A Slurm cluster of this one machine, all of it in one folder, for the batch script's tests and
# benchmark: a munge daemon with a key of its own, slurmctld and slurmd with a configuration
# written there (this machine as the one node with its cores, on ports free on this machine).
#
#   single_node_slurm.sh start FOLDER [WATCHED_PID]
#   single_node_slurm.sh stop FOLDER
#
# start makes FOLDER if needed, starts the three daemons, waits until the node takes jobs and
# prints the line SLURM_CONF=FOLDER/slurm.conf: Slurm's commands given that variable use this
# cluster. With WATCHED_PID a watcher stops the cluster once that process has ended, however it
# ended. stop cancels the jobs still queued or running, waits for them to end, then stops the
# daemons by the process numbers that start kept in FOLDER/pids (and the watcher). Exit status:
# 0 done, 1 the cluster did not come up (the daemons' logs are printed, and it is stopped), 3
# it cannot run here (not root, or Slurm or munge not installed: the reason is printed).
set -euo pipefail

me=${0##*/}
mode=${1:-}
folder=${2:-}
[ -n "$folder" ] && { [ "$mode" = start ] || [ "$mode" = stop ]; } || {
  echo "usage: $me start FOLDER [WATCHED_PID] | stop FOLDER" >&2
  exit 2
}
folder=$(realpath -m -- "$folder")
export SLURM_CONF="$folder/slurm.conf"
# The daemons are in sbin, which a login shell may leave off PATH.
export PATH="$PATH:/usr/sbin:/sbin"

# Waits up to $1 tenths of a second for command $2... to succeed.
wait_for() {
  local tenths=$1
  shift
  for ((; tenths > 0; tenths--)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
# A process that has ended but is not yet reaped (state Z) counts as ended.
alive() {
  local state=""
  read -r _ _ state _ <"/proc/$1/stat" 2>/dev/null || return 1
  [ "$state" != Z ]
}
ended() { ! alive "$1"; }
no_jobs() { [ -z "$(squeue -h -o %i 2>/dev/null)" ]; }

stop() {
  [ -f "$folder/pids" ] || return 0
  if command -v scancel >/dev/null; then
    scancel --quiet --user="$(id -un)" 2>/dev/null || true
    wait_for 150 no_jobs || true
  fi
  local name pid
  # The watcher first, unless this is the watcher; the node before the controller before munge.
  while read -r name pid; do
    [ "$name" = watcher ] && [ "$pid" != "$BASHPID" ] && alive "$pid" && kill "$pid" 2>/dev/null
  done <"$folder/pids"
  for daemon in slurmd slurmctld munged; do
    while read -r name pid; do
      [ "$name" = "$daemon" ] || continue
      # A process number can be reused: only the daemon started here is stopped.
      [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$daemon" ] || continue
      kill "$pid" 2>/dev/null || continue
      wait_for 100 ended "$pid" || kill -KILL "$pid" 2>/dev/null || true
    done <"$folder/pids"
  done
  rm -f "$folder/pids"
}

if [ "$mode" = stop ]; then
  stop
  exit 0
fi

[ "$(id -u)" = 0 ] || { echo "$me: needs root (slurmd runs the jobs as their users)" >&2; exit 3; }
for command in munged slurmctld slurmd sbatch squeue scancel sinfo; do
  command -v "$command" >/dev/null ||
    { echo "$me: needs $command (Debian packages slurm-wlm and munge)" >&2; exit 3; }
done

mkdir -p "$folder"/{state,spool,log}
# munged wants every folder above its socket open to all.
chmod 755 "$folder"
head -c 1024 /dev/urandom >"$folder/munge.key"
chmod 400 "$folder/munge.key"

# Two TCP ports that nothing on this machine listens on (state 0A is LISTEN; ports in hex).
used=" "
while read -r _ address _ state _; do
  [ "$state" != 0A ] || used+="$((16#${address##*:})) "
done < <(cat /proc/net/tcp /proc/net/tcp6 2>/dev/null)
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 20000))
    case "$used" in *" $port "*) ;; *) echo "$port"; return ;; esac
  done
}
controller_port=$(free_port)
node_port=$(free_port)
[ "$node_port" != "$controller_port" ] || node_port=$((controller_port + 1))

# This machine as slurmd sees it (its first line: NodeName=... CPUs=... RealMemory=...), at the
# loopback address so that no name needs resolving.
node_line=$(slurmd -C | head -n 1)
node=${node_line%% *}
node=${node#NodeName=}
cat >"$SLURM_CONF" <<EOF
ClusterName=single
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$controller_port
SlurmdPort=$node_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$folder/munge.socket
StateSaveLocation=$folder/state
SlurmdSpoolDir=$folder/spool
SlurmctldPidFile=$folder/slurmctld.pid
SlurmdPidFile=$folder/slurmd.pid
SlurmctldLogFile=$folder/log/slurmctld.log
SlurmdLogFile=$folder/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
MailProg=/bin/true
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
# Ended jobs are forgotten after 4 seconds; sbatch --wait then looks every 2 seconds.
MinJobAge=4
$node_line NodeAddr=127.0.0.1
PartitionName=single Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF

: >"$folder/pids"
# In sessions of their own, so that a Ctrl-C for the caller does not reach them.
setsid munged --foreground --force --key-file="$folder/munge.key" \
  --socket="$folder/munge.socket" --pid-file="$folder/munged.pid" \
  --log-file="$folder/log/munged.log" --seed-file="$folder/munged.seed" \
  </dev/null >>"$folder/log/munged.out" 2>&1 &
echo "munged $!" >>"$folder/pids"
if ! wait_for 100 test -S "$folder/munge.socket"; then
  stop
  cat "$folder/log/munged.out" >&2
  echo "$me: munged did not start" >&2
  exit 1
fi
setsid slurmctld -D -f "$SLURM_CONF" </dev/null >>"$folder/log/slurmctld.out" 2>&1 &
echo "slurmctld $!" >>"$folder/pids"
setsid slurmd -D -f "$SLURM_CONF" </dev/null >>"$folder/log/slurmd.out" 2>&1 &
echo "slurmd $!" >>"$folder/pids"

if [ -n "${3:-}" ]; then
  watched=$3
  setsid bash -c "while read -r _ _ state _ 2>/dev/null </proc/$watched/stat && [ \"\$state\" != Z ]; do sleep 1; done; exec bash $(printf '%q' "$(realpath "$0")") stop $(printf '%q' "$folder")" \
    </dev/null >>"$folder/log/watcher.out" 2>&1 &
  echo "watcher $!" >>"$folder/pids"
fi

node_idle() { [ "$(sinfo -h -n "$node" -o %T 2>/dev/null)" = idle ]; }
if ! wait_for 300 node_idle; then
  sinfo >&2 || true
  for log in slurmctld slurmd; do
    echo "--- $log" >&2
    tail -n 20 "$folder/log/$log.out" "$folder/log/$log.log" >&2 2>/dev/null || true
  done
  stop
  echo "$me: the node did not come up within 30 seconds" >&2
  exit 1
fi
echo "SLURM_CONF=$SLURM_CONF"
