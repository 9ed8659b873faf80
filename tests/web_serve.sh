#!/usr/bin/env bash
# scripts/web.sh --serve PORT: a port already taken and a port out of range
# are refused before anything is built, with a message that says what to do.
#   web_serve.sh
set -u
source "$(dirname "$0")/check.sh"
web=$(dirname "$0")/../scripts/web.sh
work=$(mktemp -d)
holder=
trap '[[ -n $holder ]] && kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT

# Holds a free port of 127.0.0.1 until killed, and names it.
python3 -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen()
print(s.getsockname()[1], flush=True); time.sleep(600)' >"$work/port" &
holder=$!
for _ in $(seq 100); do [[ -s $work/port ]] && break; sleep 0.05; done
port=$(cat "$work/port")

bash "$web" --serve "$port" "$work/page" >"$work/out" 2>"$work/err"
rc=$?
check "a taken port is exit 1 (got $rc)" [ "$rc" = 1 ]
check "the message names the port and the next one to try" \
  grep -q "port $port on 127.0.0.1 is taken.*--serve $((port + 1))" "$work/err"
check "nothing was built" [ ! -e "$work/page" ]

bash "$web" --serve 70000 "$work/page" >"$work/out" 2>"$work/err"
rc=$?
check "a port above 65535 is exit 2 (got $rc)" [ "$rc" = 2 ]
check "the message gives the range" grep -q "from 0 to 65535, not 70000" "$work/err"
summary web_serve
