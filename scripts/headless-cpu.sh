#!/usr/bin/env bash
# The processor time of the headless frame loop at 70 Hz, from /proc/PID/stat
# (user + system clock ticks) over 30 s after the first second, ROUNDS runs.
#   scripts/headless-cpu.sh [ROUNDS]     (default 3; needs build/)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
cmake --build build --target ondrivex >/dev/null
tick=$(getconf CLK_TCK)
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }  # utime + stime
for r in $(seq "$rounds"); do
  build/ondrivex --backend headless --fps 70 --frames 2240 &
  pid=$!
  sleep 1
  t0=$(ticks $pid) s0=$(date +%s.%N)
  sleep 30
  t1=$(ticks $pid) s1=$(date +%s.%N)
  wait $pid
  awk -v d=$((t1 - t0)) -v hz="$tick" -v s="$s0" -v e="$s1" -v r="$r" \
    'BEGIN { printf "run %d: %d ticks of 1/%d s in %.1f s: %.2f%% of a core\n", r, d, hz, e - s, 100 * d / hz / (e - s) }'
done
