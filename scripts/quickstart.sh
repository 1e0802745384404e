#!/usr/bin/env bash
# Sets up a Debian 12 machine for mlayout, builds it and either runs it on the bundled example
# (run) or runs the whole test suite (test).
#   scripts/quickstart.sh run [mlayout arguments...]   default arguments: --seed 1
#   scripts/quickstart.sh test
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mode=${1:-}
[ $# -gt 0 ] && shift

# GNU parallel runs the batches of scripts/batch.sh.
packages=(cmake make g++ libglpk-dev libgtest-dev glpk-utils libxxhash-dev libcli11-dev
  libeigen3-dev parallel)
# The test suite also renders the report page in a headless browser and reads its screenshot,
# submits a batch to a Slurm cluster of this machine that it starts and stops itself (from the
# daemons of these packages; it leaves the packages' own services as they are), and runs irace
# (R's package; without recommends, which would bring in hundreds of packages) on the tuning
# example. CI also checks the code's layout with clang-format (scripts/check_format.sh).
test_packages=(chromium libpng-dev slurm-wlm munge r-base-core r-cran-irace clang-format)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "installing: ${missing[*]}"
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)

case "$mode" in
  run)
    install_missing
    cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
    cmake --build "$root/build/release" -j "$jobs"
    mkdir -p "$root/run"
    cp "$root/examples/DATA32_1.txt" "$root/run/"
    cd "$root/run"
    [ $# -eq 0 ] && set -- --seed 1
    echo "running mlayout $* in $root/run"
    status=0
    "$root/build/release/src/app/mlayout" "$@" || status=$?
    echo
    if [ "$status" -ne 0 ]; then
      echo "mlayout ended with status $status; its messages are above"
      exit "$status"
    fi
    # A command other than the run writes no result files.
    if [ Best_results.xls -nt DATA32_1.txt ]; then
      echo "The results are in $root/run:"
      echo "  Replication_Seq_Cost.xls  per replication: best plan, cost, seconds, evaluations"
      echo "  Best_results.xls          the best plan and the values of its three-period solution"
      echo "  Fitness_Time.xls          the duration of every plan evaluation"
    fi
    echo "The program is $root/build/release/src/app/mlayout (see the README to put it on PATH)."
    ;;
  test)
    packages+=("${test_packages[@]}")
    install_missing
    cmake -S "$root" -B "$root/build/test" -DCMAKE_BUILD_TYPE=Release -DMLAYOUT_WERROR=ON
    cmake --build "$root/build/test" -j "$jobs"
    ctest --test-dir "$root/build/test" --output-on-failure -j "$jobs"
    ;;
  *)
    echo "usage: scripts/quickstart.sh run [mlayout arguments...] | test" >&2
    exit 2
    ;;
esac
