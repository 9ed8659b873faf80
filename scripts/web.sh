#!/usr/bin/env bash
# Builds the page offline with Debian's emscripten:
#   scripts/web.sh [DIR]          DIR/index.html, the whole page in one file, and beside it
#                                 what installs it and keeps it offline: the web app's manifest,
#                                 its icons and its service worker (default build-web/)
#   scripts/web.sh --serve [PORT] [DIR]
#                                 and serves DIR on http://127.0.0.1:PORT/
#                                 (default 8000; 0 takes a free port and says
#                                 which); a port already taken is refused
#                                 before the build, naming another to try
# (bash scripts/deps.sh --web installs what it needs.)
set -euo pipefail
cd "$(dirname "$0")/.."
serve=false
port=8000
if [[ "${1:-}" == "--serve" ]]; then
  serve=true
  shift
  if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    port=$((10#$1))
    shift
    if ((port > 65535)); then
      echo "scripts/web.sh: --serve takes a port from 0 to 65535, not $port" >&2
      exit 2
    fi
  fi
fi
out=${1:-build-web}
if $serve && ((port != 0)); then
  # Refused now rather than after the build: python's own error is a traceback.
  if ! python3 -c 'import socket,sys; s=socket.socket(); s.bind(("127.0.0.1", int(sys.argv[1])))' "$port" 2>/dev/null; then
    echo "scripts/web.sh: port $port on 127.0.0.1 is taken (another server, or a page still being served);" \
      "stop that one, or give another port: bash scripts/web.sh --serve $((port == 65535 ? 8001 : port + 1))" \
      "(0 takes a free one)" >&2
    exit 1
  fi
fi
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
cp LICENSE "$out"/  # beside the page wherever it is put; not one of the page's files
# The service worker keeps exactly this build: its name is a hash of the files.
build=$(cat web/sw.js "${files[@]/#/$out/}" | sha256sum | cut -c1-16)
list=$(printf '"%s", ' ./ "${files[@]}")
sed -e "s/@BUILD@/$build/" -e "s|@FILES@|${list%, }|" web/sw.js >"$out"/sw.js
echo "the page is $out/index.html ($(wc -c <"$out"/index.html) bytes, $(gzip -9 <"$out"/index.html | wc -c) gzipped; build $build)"
if $serve; then
  # python prints the port it serves on ("Serving HTTP on 127.0.0.1 port N"),
  # which is how a free port (0) is told.
  if ((port != 0)); then echo "serving on http://127.0.0.1:$port/ (Ctrl-C stops)"; fi
  exec python3 -u -m http.server "$port" --bind 127.0.0.1 --directory "$out"
fi
