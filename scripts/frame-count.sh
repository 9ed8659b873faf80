#!/usr/bin/env bash
# The frame's instructions natively and in WebAssembly under node, counted by
# callgrind (valgrind) rather than timed:
#   scripts/frame-count.sh [worst]
# A frame's count is that of a run of 3,000 frames less one of 1,000 (the
# worst: 600 less 200), over the difference, so that start-up drops out.
# Under node every function runs as V8's optimizing compiler makes it
# (--no-liftoff --no-wasm-tier-up), and only the instructions of the
# program's own code count: callgrind's instruction addresses inside the
# WebAssembly functions that V8's map of its code (--perf-basic-prof) names.
# Needs the native build (build/, or NATIVE_BUILD=DIR: one configured with
# -DONDRIVEX_SOFT_EXT=ON counts the software unit natively) and the
# WebAssembly one (build-wasm/).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=()
few=1000 many=3000
if [[ "${1:-}" == worst ]]; then
  mode=(worst)
  few=200 many=600
fi
native_build=${NATIVE_BUILD:-build}  # or another native build with its benchmarks
cmake --build "$native_build" --target frame_timing >/dev/null
NODE_PATH=/usr/share/nodejs cmake --build build-wasm --target frame_timing >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

native() {  # FRAMES: the run's instructions
  valgrind --tool=callgrind --callgrind-out-file="$scratch/native.out" \
    "$native_build"/bench/frame_timing "${mode[@]}" "$1" 2>&1 >/dev/null | sed -n 's/.*Collected : //p'
}
wasm() {  # FRAMES: the run's instructions in the program's WebAssembly
  # In the scratch folder, where V8 writes the logs it keeps beside its map.
  (cd "$scratch" && valgrind --tool=callgrind --dump-instr=yes --callgrind-out-file="$scratch/wasm.out" \
    node --no-liftoff --no-wasm-tier-up --no-experimental-fetch --perf-basic-prof \
    "$OLDPWD/build-wasm/frame_timing.js" "${mode[@]}" "$1" >"$scratch/log" 2>&1)
  local pid
  pid=$(sed -n 's/^==\([0-9]*\)==.*/\1/p' "$scratch/log" | head -1)
  mv "/tmp/perf-$pid.map" "$scratch/map"
  python3 - "$scratch/wasm.out" "$scratch/map" <<'PY'
import bisect, re, sys
# The map: "start size name"; V8 names a WebAssembly function's code
# "wasm-function[N]-N-turbofan" (or its own name), its wrappers wasm-to-js
# and js-to-wasm.
spans = []
for line in open(sys.argv[2]):
    start, size, name = line.rstrip("\n").split(" ", 2)
    if re.search(r"-\d+-turbofan$", name) and "wasm-to-js" not in name and "js-to-wasm" not in name:
        spans.append((int(start, 16), int(start, 16) + int(size, 16)))
spans.sort()
starts = [s for s, _ in spans]
# Callgrind's cost lines: an address (absolute, +/- relative or * the same)
# and the cost; the line after a calls= line is a call's inclusive cost.
total, address, call = 0, 0, False
for line in open(sys.argv[1]):
    if line.startswith("calls="):
        call = True
        continue
    if not line or not (line[0].isdigit() or line[0] in "+-*"):
        continue
    fields = line.split()
    a = fields[0]
    if a[0] == "+":
        address += int(a[1:], 0)
    elif a[0] == "-":
        address -= int(a[1:], 0)
    elif a[0] != "*":
        address = int(a, 0)
    if call:
        call = False
        continue
    i = bisect.bisect_right(starts, address) - 1
    if i >= 0 and address < spans[i][1]:
        total += int(fields[-1])
print(total)
PY
}
per_frame() { echo $((($2 - $1) / (many - few))); }
n=$(per_frame "$(native $few)" "$(native $many)")
w=$(per_frame "$(wasm $few)" "$(wasm $many)")
echo "${mode[0]:-default} frame: natively $n instructions, in WebAssembly $w ($(python3 -c "print(f'{$w / $n:.3f}')") times)"
