#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: each stage in
# scripts/stages, in the order of their names. A stage installs what it needs
# beyond the common tools with scripts/install-deps.sh and builds what it
# runs, so that each also runs alone (bash scripts/stages/NAME.sh).
#
# Stops at the first stage that fails, with its status; either way it ends
# with a table of the stages that ran, their seconds and their results.
set -euo pipefail
cd "$(dirname "$0")/.."

rows=()

now() { date +%s%N; }

# Runs one step, times it, and adds its row to the table.
run_step() {  # run_step NAME COMMAND...
  local name=$1 start status=0
  shift
  echo "=== $name"
  start=$(now)
  "$@" || status=$?
  local tenths=$((($(now) - start) / 100000000))
  local seconds="$((tenths / 10)).$((tenths % 10))"
  local result=passed
  [ "$status" -eq 0 ] || result="failed ($status)"
  echo "=== $name: $result in ${seconds}s"
  rows+=("$(printf '%-24s %9s  %s' "$name" "$seconds" "$result")")
  return "$status"
}

print_table() {
  echo
  printf '%-24s %9s  %s\n' stage seconds result
  printf '%s\n' "${rows[@]}"
}

status=0
run_step install-deps scripts/install-deps.sh || status=$?
if [ "$status" -eq 0 ]; then
  for stage in scripts/stages/*.sh; do
    name=${stage#scripts/stages/}
    run_step "${name%.sh}" bash "$stage" || { status=$?; break; }
  done
fi
print_table
if [ "$status" -ne 0 ]; then
  echo "=== a stage failed"
  exit "$status"
fi
echo "=== all stages passed"
