#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour
# sanitizers on) and runs each for a bounded time from its committed seeds.
#   scripts/fuzz.sh [SECONDS]   (default 30 per target)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
bash scripts/deps.sh --test
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DONDRIVEX_FUZZ=ON -DBUILD_TESTING=OFF \
  -DONDRIVEX_BENCH=OFF -DONDRIVEX_WINDOW=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target fuzz_line fuzz_key_script fuzz_term_input fuzz_sound
for target in line key_script term_input sound; do
  work=$(mktemp -d)
  cp fuzz/corpus/$target/* "$work"/ 2>/dev/null || true
  echo "fuzz_$target: ${seconds} s"
  build-fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -seed=1 -print_final_stats=0 \
    -error_exitcode=1 -artifact_prefix="build-fuzz/crash-$target-" "$work" 2>&1 | tail -n 2
  rm -rf "$work"
done
echo "fuzz: every target ran for ${seconds} s without a fault"
