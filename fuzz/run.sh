#!/usr/bin/env bash
# Runs every fuzz target for a while, one after another and at low priority.
#   fuzz/run.sh BUILD_DIR SECONDS [SEED]
# A SEED other than 0 makes the order of the inputs tried repeatable (0: a fresh seed each run).
# The checked-in seeds (fuzz/corpus/<target>) are only read; inputs found to add coverage
# go to BUILD_DIR/corpus/<target>, and an input that fails a target is saved in
# BUILD_DIR/findings/<target>/. Exits nonzero if any target failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
seconds=$2
seed=${3:-0}
status=0
for target in bitblt mci_command midi_file soundfont; do
  corpus=$build/corpus/$target
  findings=$build/findings/$target
  log=$build/fuzz_$target.log
  mkdir -p "$corpus" "$findings"
  options=(-max_total_time="$seconds" -seed="$seed" -timeout=30 -print_final_stats=1 -artifact_prefix="$findings/")
  if [ -f "$root/fuzz/$target.dict" ]; then options+=(-dict="$root/fuzz/$target.dict"); fi
  echo "fuzz_$target: $seconds s"
  # Paths are absolute: a target may change its working directory.
  if nice -n 19 "$build/fuzz_$target" "${options[@]}" "$corpus" "$root/fuzz/corpus/$target" >"$log" 2>&1; then
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' "$log" |
      sed 's/^stat::/  /'
  else
    echo "fuzz_$target failed (log $log, input in $findings):"
    tail -n 40 "$log"
    status=1
  fi
done
exit $status
