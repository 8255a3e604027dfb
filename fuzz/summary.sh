#!/bin/sh
# Per fuzz target of a build directory's last runs: executions, coverage
# (cov: and ft: of libFuzzer's last status line) and anything found.
#   summary.sh BUILD_DIR
for log in "$1"/fuzz-work/*/last.log; do
  [ -f "$log" ] || continue
  work=$(dirname "$log")
  name=$(basename "$work")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
  cov=$(echo "$last" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
  ft=$(echo "$last" | sed -n 's/.*ft: \([0-9]*\).*/\1/p')
  found=$(ls "$work" | grep -c '^found-')
  printf '%-14s runs %10s  cov %5s  ft %6s  found %s\n' "$name" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$found"
done
