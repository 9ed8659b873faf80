#!/usr/bin/env bash
# The frame's cost natively (the x87 unit), in WebAssembly under node (the
# software unit) and in the page in headless Chromium, with the same timing
# code (bench/frame_cost.h), one after the other.
# Needs the native build (build/), the WebAssembly one (build-wasm/) and the
# page (build-web/, from scripts/web.sh); it builds the page's benchmark
# build (scripts/web.sh --bench) into build-web-bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target frame_timing >/dev/null
for mode in default worst; do
  echo "native:      $(build/bench/frame_timing $mode)"
  echo "WebAssembly: $(node --no-experimental-fetch build-wasm/frame_timing.js $mode)"
done
if [[ -f build-web/index.html ]]; then
  # The page's benchmark build (the product has no frameCost).
  bash scripts/web.sh --bench build-web-bench >/dev/null
  /usr/bin/python3 tests/web_chromium.py build-web-bench --frame-cost | sed 's/^/in the page: /'
fi
