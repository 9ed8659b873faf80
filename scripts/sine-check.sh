#!/usr/bin/env bash
# Checks the sine over every Single (all 2^32 bit patterns; minutes on many
# cores, so not a CI step): the extended sine rounded to Single against a
# correctly rounded reference (libquadmath's sinq), and that every argument
# where the double sine alone would round wrong goes to the extended sine.
# Rewrites tests/data/sine_near_midpoint.txt, the tests' table of arguments
# near a rounding midpoint, with what it finds (git diff shows any change).
# x86 only.
#   scripts/sine-check.sh [THREADS]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target sine_search
time build/sine_search tests/data/sine_near_midpoint.txt "${1:-$(nproc)}"
