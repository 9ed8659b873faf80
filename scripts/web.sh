#!/usr/bin/env bash
# Builds the page offline with Debian's emscripten:
#   scripts/web.sh [DIR]          DIR/index.html, the page with its script, and beside it
#                                 the program (ondrivex.wasm), the same as a script for a
#                                 page opened from the disk (ondrivex.wasm.js), and what
#                                 installs it and keeps it offline: the web app's manifest,
#                                 its icons and its service worker (default build-web/)
#   scripts/web.sh --bench [DIR]  the page's benchmark build, with ondrivex.frameCost()
#                                 (build-wasm-bench/; default build-web-bench/)
#   scripts/web.sh --serve [PORT] [DIR]
#                                 and serves DIR on http://127.0.0.1:PORT/, gzip-compressed
#                                 (scripts/web_serve.py)
#                                 (default 8000; 0 takes a free port and says
#                                 which); a port already taken is refused
#                                 before the build, naming another to try
# (bash scripts/deps.sh --web installs what it needs.)
set -euo pipefail
cd "$(dirname "$0")/.."
serve=false
port=8000
wasm=build-wasm
bench=OFF
default_out=build-web
if [[ "${1:-}" == "--bench" ]]; then
  shift
  wasm=build-wasm-bench
  bench=ON
  default_out=build-web-bench
fi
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
out=${1:-$default_out}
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
emcmake cmake -S . -B "$wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release -DONDRIVEX_PAGE_BENCH=$bench >/dev/null
cmake --build "$wasm" --target ondrivex
mkdir -p "$out"
rm -f "$out"/ondrivex.js  # an older build's, no longer read
# The page is web/shell.html's markup with its style (web/page.css) and its
# script inside it. The script is made of parts, each what one thing does,
# joined in this order into one script with one scope (a part uses what the
# parts before it define, and says at its top what it gives); the page shows
# only window.ondrivex, its API (docs/web.md). The program's script goes
# inside the page too (one request fewer); the page preloads the
# WebAssembly, which the browser compiles as it arrives.
parts=(picture core glow png panel messages record share start offline)
python3 - "$wasm"/ondrivex.html "$wasm"/ondrivex.js "$out"/index.html "${parts[@]/#/web/}" <<'PY'
import sys
import re
page, script = (open(p, encoding="utf-8").read() for p in sys.argv[1:3])
out = sys.argv[3]
own = "".join(open(p + ".js", encoding="utf-8").read() + "\n" for p in sys.argv[4:])
style = open("web/page.css", encoding="utf-8").read()
tag = '<script async type="text/javascript" src="ondrivex.js"></script>'
own_tag, style_tag = '<script src="page.js"></script>', '<link rel="stylesheet" href="page.css">'
if page.count(tag) != 1 or page.count(own_tag) != 1 or "</script" in script + own:
    sys.exit("scripts/web.sh: the page's scripts cannot be put inside the page")
if page.count(style_tag) != 1 or "</style" in style:
    sys.exit("scripts/web.sh: the page's style cannot be put inside the page")
page = page.replace(style_tag, "<style>\n" + style + "</style>")
page = page.replace(own_tag, '<script>\n"use strict";\n(() => {\n' + own + "})();\n</script>")
# The page's own comments and indents are for its readers (web/):
# its comments, the style's and the whole-line ones of its scripts go.
page = re.sub(r"<!--.*?-->\n?", "", page, flags=re.S)
page = re.sub(r"<style>.*?</style>", lambda m: re.sub(r"/\*.*?\*/", "", m[0], flags=re.S), page, flags=re.S)
def code(script):
    script = re.sub(r"^[ \t]*//.*\n", "", script, flags=re.M)
    # A comment after code, two spaces before its //, where no string is open.
    return re.sub(r"^(.*?\S)  +// .*$", lambda m: m[1] if all(m[1].count(q) % 2 == 0 for q in "\"'`") else m[0],
                  script, flags=re.M)
page = re.sub(r"<script>.*?</script>", lambda m: code(m[0]), page, flags=re.S)
page = re.sub(r"^[ \t]+", "", page, flags=re.M)
open(out, "w", encoding="utf-8").write(page.replace(tag, "<script>\n" + script + "\n</script>"))
PY
# Its scripts with short local names, its styles without the spaces (terser).
node scripts/web_minify.js "$out"/index.html
cp "$wasm"/ondrivex.wasm "$out"/ondrivex.wasm
# From file:// a browser fetches nothing, but still runs a script beside the
# page: the program in base64, which the page then takes (web/start.js).
{ printf 'window.ondrivexWasm = "'; base64 -w0 "$wasm"/ondrivex.wasm; printf '";\n'; } >"$out"/ondrivex.wasm.js
# The icons are drawn in web/icon.svg; the PNGs beside it were rendered with
# rsvg-convert -w N -h N web/icon.svg -o web/icon-N.png (librsvg2-bin).
files=(index.html ondrivex.wasm manifest.webmanifest icon.svg icon-192.png icon-512.png)
cp web/manifest.webmanifest web/icon.svg web/icon-192.png web/icon-512.png "$out"/
cp LICENSE "$out"/  # beside the page wherever it is put; not one of the page's files
# The service worker keeps exactly this build: its name is a hash of the
# files, and it holds the hash of each, to know a copy of it wherever it comes from.
build=$(cat web/sw.js "${files[@]/#/$out/}" | sha256sum | cut -c1-16)
list=$(for f in "${files[@]}"; do printf '"%s": "%s", ' "$f" "$(sha256sum <"$out/$f" | cut -c1-64)"; done)
sed -e "s/@BUILD@/$build/" -e "s|@FILES@|${list%, }|" web/sw.js >"$out"/sw.js
size() { wc -c <"$1"; }
zipped() { gzip -9 <"$1" | wc -c; }
echo "the page is $out/index.html ($(size "$out"/index.html) bytes, $(zipped "$out"/index.html) gzipped)" \
  "and $out/ondrivex.wasm ($(size "$out"/ondrivex.wasm) bytes, $(zipped "$out"/ondrivex.wasm) gzipped):" \
  "$(($(zipped "$out"/index.html) + $(zipped "$out"/ondrivex.wasm))) bytes gzipped in all; build $build"
if $serve; then
  exec python3 -u scripts/web_serve.py "$port" "$out"
fi
