#!/usr/bin/env bash
# The frame's cost natively (the x87 unit) and in WebAssembly under node (the
# software unit), with the same timing program, one after the other.
# Needs the native build (build/) and the WebAssembly one (build-wasm/).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target frame_timing >/dev/null
for mode in default worst; do
  echo "native:      $(build/bench/frame_timing $mode)"
  echo "WebAssembly: $(node --no-experimental-fetch build-wasm/frame_timing.js $mode)"
done
