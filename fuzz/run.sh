#!/bin/sh
# Runs one fuzz target for a number of seconds:
#   run.sh TARGET SECONDS SEED_DIR WORK_DIR [MAX_LEN]
# FUZZ_SECONDS in the environment, when set, overrides SECONDS. New inputs go
# to WORK_DIR/corpus, anything found to WORK_DIR/found-*, the fuzzer's
# output to WORK_DIR/last.log; the seed corpus is read only. The exit status
# is the fuzzer's: non-zero when it found a crash, a leak, a time-out or an
# out-of-memory, and then the end of the log (the report) is shown.
target=$1 seconds=${FUZZ_SECONDS:-$2} seeds=$3 work=$4 max_len=${5:-8192}
mkdir -p "$work/corpus" || exit 2
# The targets work in a scratch directory of their own, so every path given
# to the fuzzer is absolute.
target=$(realpath "$target") seeds=$(realpath "$seeds") work=$(realpath "$work")
log="$work/last.log"
# The sessions' files live in a scratch directory, in memory where it can.
FUZZ_SCRATCH=$(mktemp -d /dev/shm/ballotry-fuzz-XXXXXX 2>/dev/null || mktemp -d) || exit 2
export FUZZ_SCRATCH
trap 'rm -rf "$FUZZ_SCRATCH"' EXIT
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
  -print_final_stats=1 -artifact_prefix="$work/found-" "$work/corpus" "$seeds" >"$log" 2>&1
code=$?
if [ $code -ne 0 ]; then
  grep -E '^#[0-9]+' "$log" | tail -n 1
  grep -v -E '^#[0-9]+' "$log" | tail -n 120
else
  # The last status line (executions, cov: and ft:) and the totals.
  grep -E '^#[0-9]+' "$log" | tail -n 1
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$log"
fi
exit $code
