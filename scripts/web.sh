#!/usr/bin/env bash
# Builds the page offline with Debian's emscripten:
#   scripts/web.sh [DIR]          DIR/index.html, the whole page in one file, and beside it
#                                 what installs it and keeps it offline: the web app's manifest,
#                                 its icons and its service worker (default build-web/)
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
# The icons are drawn in web/icon.svg; the PNGs beside it were rendered with
# rsvg-convert -w N -h N web/icon.svg -o web/icon-N.png (librsvg2-bin).
files=(index.html manifest.webmanifest icon.svg icon-192.png icon-512.png)
cp web/manifest.webmanifest web/icon.svg web/icon-192.png web/icon-512.png "$out"/
# The service worker keeps exactly this build: its name is a hash of the files.
build=$(cat web/sw.js "${files[@]/#/$out/}" | sha256sum | cut -c1-16)
list=$(printf '"%s", ' ./ "${files[@]}")
sed -e "s/@BUILD@/$build/" -e "s|@FILES@|${list%, }|" web/sw.js >"$out"/sw.js
echo "the page is $out/index.html ($(wc -c <"$out"/index.html) bytes, $(gzip -9 <"$out"/index.html | wc -c) gzipped; build $build)"
if $serve; then
  echo "serving on http://127.0.0.1:8000/ (Ctrl-C stops)"
  exec python3 -m http.server 8000 --bind 127.0.0.1 --directory "$out"
fi
