#!/usr/bin/env bash
# The processor time of the headless frame loop at 70 Hz: a 30 s run (2,100
# frames) less a one-frame run (the start and the end), as the kernel counts
# it to the nanosecond (perf stat's task-clock), ROUNDS times. Without perf,
# /proc/PID/stat over 30 s after the first second (whole clock ticks).
#   scripts/headless-cpu.sh [ROUNDS]     (default 3; needs build/)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
cmake --build build --target ondrivex >/dev/null
bin=build/ondrivex
if command -v perf >/dev/null && perf stat -e task-clock true >/dev/null 2>&1; then
  ms() {  # ms ARGS...: the run's task-clock in milliseconds
    perf stat -x, -e task-clock "$bin" --backend headless "$@" 2>&1 >/dev/null | awk -F, '/task-clock/ { print $1 }'
  }
  for r in $(seq "$rounds"); do
    run=$(ms --fps 70 --frames 2100)
    start=$(ms --frames 1)
    awk -v a="$run" -v b="$start" -v r="$r" 'BEGIN {
      printf "run %d: %.1f ms in 30 s less %.1f ms to start and end: %.2f%% of a core, %.0f us a frame\n",
             r, a, b, 100 * (a - b) / 30000, 1000 * (a - b) / 2100 }'
  done
else
  tick=$(getconf CLK_TCK)
  ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }  # utime + stime
  for r in $(seq "$rounds"); do
    "$bin" --backend headless --fps 70 --frames 2240 &
    pid=$!
    sleep 1
    t0=$(ticks $pid) s0=$(date +%s.%N)
    sleep 30
    t1=$(ticks $pid) s1=$(date +%s.%N)
    wait $pid
    awk -v d=$((t1 - t0)) -v hz="$tick" -v s="$s0" -v e="$s1" -v r="$r" 'BEGIN {
      printf "run %d: %d ticks of 1/%d s in %.1f s: %.2f%% of a core\n", r, d, hz, e - s, 100 * d / hz / (e - s) }'
  done
fi
