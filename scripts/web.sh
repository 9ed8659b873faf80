#!/usr/bin/env bash
# Builds the page offline with Debian's emscripten:
#   scripts/web.sh [DIR]          DIR/index.html, the whole page in one file (default build-web/)
#   scripts/web.sh --serve [DIR]  and serves DIR on http://127.0.0.1:8000/
# (bash scripts/deps.sh --web installs what it needs.)
set -euo pipefail
cd "$(dirname "$0")/.."
serve=false
if [[ "${1:-}" == "--serve" ]]; then
  serve=true
  shift
fi
out=${1:-build-web}
export NODE_PATH=/usr/share/nodejs  # Debian's emscripten finds its JavaScript tools there
emcmake cmake -S . -B build-wasm -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-wasm --target ondrivex
mkdir -p "$out"
rm -f "$out"/ondrivex.js "$out"/ondrivex.wasm  # an older build's, no longer read
cp build-wasm/ondrivex.html "$out"/index.html
echo "the page is $out/index.html ($(wc -c <"$out"/index.html) bytes, $(gzip -9 <"$out"/index.html | wc -c) gzipped)"
if $serve; then
  echo "serving on http://127.0.0.1:8000/ (Ctrl-C stops)"
  exec python3 -m http.server 8000 --bind 127.0.0.1 --directory "$out"
fi
