#!/usr/bin/env bash
# The terminal backend as a person sees it: the program in a tmux pane of a
# fixed size, keys typed with send-keys, the pane read with capture-pane.
# The expected pictures are worked out from the headless screenshots by
# cells_expected.py, which shares no code with the program. The tmux server
# is this test's own (a socket in its own folder), ended by its pid.
#   terminal_tmux.sh ONDRIVEX
set -u
here=$(dirname "$0")
source "$here/check.sh"
bin=$1
work=$(mktemp -d)
sock="$work/tmux.sock"
tm() { tmux -S "$sock" -f /dev/null "$@"; }
dump() { python3 "$here/cells_expected.py" "$@"; }
server=
cleanup() {
  if [[ -n $server ]]; then
    kill "$server" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$server" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -rf "$work"
}
trap cleanup EXIT


# Waits until FILE exists (the program has ended), at most 10 s.
wait_for() {
  for _ in $(seq 100); do [[ -s $1 ]] && return 0; sleep 0.1; done
  return 1
}

# Waits until the pane shows braille, at most 10 s.
wait_for_picture() {
  for _ in $(seq 100); do
    tm capture-pane -p -t "$1" 2>/dev/null | grep -q $'\xe2\xa0\x80\|\xe2\xa1\|\xe2\xa2\|\xe2\xa3' && return 0
    sleep 0.1
  done
  return 1
}

# Starts the program in a new pane of COLS x ROWS with ARGS; its exit code,
# standard output and terminal modes before and after go to files named NAME.*.
start() {  # start NAME COLS ROWS ARGS...
  local name=$1 cols=$2 rows=$3
  shift 3
  tm new-session -d -s "$name" -x "$cols" -y "$rows" \
    "stty -g > $work/$name.before; sh -c 'echo \$\$ > $work/$name.pid; exec \"\$0\" \"\$@\"' $bin --backend terminal $* > $work/$name.out; echo \$? > $work/$name.rc; stty -g > $work/$name.after; sleep 60"
}

no_picture() {  # the pane shows no braille
  ! tm capture-pane -p -t "$1" | grep -q $'\xe2\xa0\|\xe2\xa1\|\xe2\xa2\|\xe2\xa3'
}

same_text() {  # same_text NAME EXPECTED_FILE: the pane shows it within 5 s
  sed 's/ *$//' "$2" > "$work/$1.want"
  for _ in $(seq 50); do
    tm capture-pane -p -t "$1" | sed 's/ *$//' > "$work/$1.pane"
    diff -q "$work/$1.pane" "$work/$1.want" >/dev/null && return 0
    sleep 0.1
  done
  diff "$work/$1.want" "$work/$1.pane" | head -20
  return 1
}

restored() {  # the pane is back on the main screen, cursor shown, terminal mode as before
  [[ $(tm display -p -t "$1" '#{alternate_on} #{cursor_flag}') == "0 1" ]] &&
    cmp -s "$work/$1.before" "$work/$1.after"
}

# 1. The picture equals the braille rendering of the headless screenshot.
#    "wait:1 ." freezes the figure from frame 2 on (the drift step is absorbed).
(cd "$work" && "$bin" --backend headless --frames 2 --screenshot five.png)
dump "$work/five.png" 100 30 > "$work/five.txt"
start pic 100 30 --keys "'wait:1 .'"
server=$(tm display -p '#{pid}')
check "picture appears" wait_for_picture pic
sleep 0.5
check "picture equals the headless one at 100x30" same_text pic "$work/five.txt"

# 2. A resize redraws at the new size with no stale cells.
tm resize-window -t pic -x 60 -y 20
sleep 0.7
dump "$work/five.png" 60 20 > "$work/five60.txt"
check "picture redrawn at 60x20" same_text pic "$work/five60.txt"

# 3. Keys act: "-" collapses the trace to one spot (fewer braille dots).
tm send-keys -t pic -- -
sleep 0.5
(cd "$work" && "$bin" --backend headless --keys "wait:1 . -" --frames 4 --screenshot spot.png)
dump "$work/spot.png" 60 20 > "$work/spot.txt"
check "minus gives one spot" same_text pic "$work/spot.txt"

# 4. Esc exits 0, the terminal given back.
tm send-keys -t pic Escape
check "esc ends" wait_for "$work/pic.rc"
check "esc exit code 0" [ "$(cat "$work/pic.rc")" = 0 ]
check "terminal restored after esc" restored pic

# 5. SIGTERM is the break: "^C", exit 255, terminal restored. Ctrl-C does nothing first.
start term 80 24
wait_for_picture term
tm send-keys -t term C-c
sleep 0.3
check "ctrl-c has no effect" [ ! -e "$work/term.rc" ]
kill -TERM "$(cat "$work/term.pid")"
check "sigterm ends" wait_for "$work/term.rc"
check "sigterm exit 255" [ "$(cat "$work/term.rc")" = 255 ]
check "sigterm prints ^C" [ "$(cat "$work/term.out")" = "^C" ]
check "terminal restored after sigterm" restored term

# 6. Ctrl-\ typed is the break too.
start quit 80 24
wait_for_picture quit
tm send-keys -t quit 'C-\'
check "ctrl-backslash ends" wait_for "$work/quit.rc"
check "ctrl-backslash exit 255" [ "$(cat "$work/quit.rc")" = 255 ]
check "terminal restored after ctrl-backslash" restored quit

# 6b. The break acts at once while a piped script stalls: its writer sent
#     one token and keeps the FIFO open without another for 30 s.
mkfifo "$work/stall.keys"
(echo +; exec sleep 30) >"$work/stall.keys" &
stall_writer=$!
start stall 80 24 --keys-file "$work/stall.keys"
wait_for_picture stall
tm send-keys -t stall 'C-\'
check "ctrl-backslash ends a run whose script stalls" wait_for "$work/stall.rc"
check "ctrl-backslash while the script stalls: exit 255" [ "$(cat "$work/stall.rc")" = 255 ]
kill "$stall_writer" 2>/dev/null
wait "$stall_writer" 2>/dev/null

# 7. Too small a terminal cannot enter graphics mode.
start small 30 10
check "small terminal ends" wait_for "$work/small.rc"
check "small terminal exit 1" [ "$(cat "$work/small.rc")" = 1 ]
check "small terminal message" grep -q "Graphics not initialized" "$work/small.out"
check "terminal restored after small" restored small

# 8. Ctrl-Z suspends with the terminal given back; fg resumes with the picture redrawn.
tm new-session -d -s job -x 100 -y 30 "bash --norc --noprofile -i"
sleep 0.5
tm send-keys -t job "PS1='$ '; $bin --backend terminal --keys 'wait:1 .'" Enter
check "job picture appears" wait_for_picture job
tm send-keys -t job C-z
sleep 0.5
check "suspended: main screen" [ "$(tm display -p -t job '#{alternate_on} #{cursor_flag}')" = "0 1" ]
check "suspended: shell says stopped" sh -c "tmux -S $sock capture-pane -p -t job | grep -qi stopped"
tm send-keys -t job "fg" Enter
sleep 0.7
check "resumed: alternate screen" [ "$(tm display -p -t job '#{alternate_on}')" = 1 ]
check "resumed: picture redrawn" same_text job "$work/five.txt"
tm send-keys -t job Escape
sleep 0.3
tm send-keys -t job "echo rc=\$? > $work/job.rc" Enter  # fg's status is the program's
check "resumed job ends" wait_for "$work/job.rc"
check "resumed job exit 0" grep -q "rc=0" "$work/job.rc"

# 9. A stale DISPLAY (an X server that is gone): the automatic choice falls
#    back to the terminal, and says why once the terminal is given back.
#    Its display is a TCP one whose port nobody listens on (found free, and
#    let go), not a fixed number another run's X server may hold.
stale=$(python3 -c '
import socket
for n in range(300, 700):
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", 6000 + n))
    except OSError:
        continue
    print(n)
    break
')
tm new-session -d -s stale -x 80 -y 24 \
  "DISPLAY=127.0.0.1:$stale $bin --keys 'wait:1 .' 2> $work/stale.err; echo \$? > $work/stale.rc; sleep 60"
check "stale DISPLAY: picture in the terminal" wait_for_picture stale
tm send-keys -t stale Escape
check "stale DISPLAY: ends" wait_for "$work/stale.rc"
check "stale DISPLAY: exit 0" [ "$(cat "$work/stale.rc")" = 0 ]
check "stale DISPLAY: says why" grep -q "not in a window: cannot reach the X server at DISPLAY=127.0.0.1:$stale" "$work/stale.err"

# 10. A terminal without cursor addressing is refused, with the reason.
tm new-session -d -s dumb -x 80 -y 24 \
  "TERM=dumb $bin --backend terminal 2> $work/dumb.err > $work/dumb.out; echo \$? > $work/dumb.rc; sleep 60"
check "TERM=dumb ends" wait_for "$work/dumb.rc"
check "TERM=dumb exit 1" [ "$(cat "$work/dumb.rc")" = 1 ]
check "TERM=dumb says why" grep -q "TERM=dumb) has no cursor addressing" "$work/dumb.err"

# 11. Where the picture leaves a row free, the bottom row says how to end.
start tall 80 40 --keys "'wait:1 .'"
check "tall: picture appears" wait_for_picture tall
sleep 0.3
check "tall: the bottom row names Esc" sh -c "tmux -S $sock capture-pane -p -t tall | tail -1 | grep -q 'Esc ends'"
tm send-keys -t tall Escape

# 12. A live session with --log-keys, keys typed at a person's pace (and a
#     burst that waits in the type-ahead buffer), replays headless exactly.
start live 100 30 --log-keys "$work/live.keys" --screenshot "$work/live.png"
check "live: picture appears" wait_for_picture live
for k in + Up Up Right; do tm send-keys -t live "$k"; sleep 0.15; done
tm send-keys -t live / / / / + -
sleep 0.3
for k in . Down 0; do tm send-keys -t live "$k"; sleep 0.2; done
tm send-keys -t live Escape
check "live: ends" wait_for "$work/live.rc"
(cd "$work" && "$bin" --backend headless --keys-file live.keys --screenshot replay.png; echo $? > replay.rc)
check "live: the replay ends as the session did" [ "$(cat "$work/replay.rc")" = "$(cat "$work/live.rc")" ]
check "live: the replay ends on the same picture" cmp -s "$work/live.png" "$work/replay.png"

# 13. Each kind of terminal: the picture is the expected one in its symbols,
#     the bytes sent use only what the kind has, and the terminal is given
#     back. The pane's output is captured with pipe-pane from before the start.
bytes_check() {  # bytes_check FILE RULE...: each rule holds for the bytes
  python3 - "$@" <<'PY'
import re, sys
data = open(sys.argv[1], 'rb').read()
# The questions the program asks every terminal but the Linux console (what
# it draws, its size in pixels) are not part of the picture.
for q in (b'\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\', b'\x1b[14t', b'\x1b[c'):
    data = data.replace(q, b'')
def colour_sgr(d):  # an SGR sequence with a colour parameter (30-49, 90-107)
    for m in re.finditer(rb'\x1b\[([0-9;]*)m', d):
        for p in m.group(1).split(b';'):
            if p and (30 <= int(p) <= 49 or 90 <= int(p) <= 107):
                return True
    return False
rules = {
    'colour': colour_sgr(data),
    'no-colour': not colour_sgr(data),
    '256': re.search(rb'\x1b\[38;5;\d+m', data) is not None,
    '24bit': re.search(rb'\x1b\[38;2;\d+;\d+;\d+m', data) is not None,
    'no-256': re.search(rb'\x1b\[[0-9;]*[34]8;[25];', data) is None and
              re.search(rb'\x1b\[[0-9;]*(9[0-7]|10[0-7])m', data) is None,
    'braille': re.search(rb'\xe2[\xa0-\xa3]', data) is not None,
    'no-braille': re.search(rb'\xe2[\xa0-\xa3]', data) is None,
    'blocks': re.search(rb'\xe2\x96[\x80-\x90]', data) is not None,
    'ascii': all(b < 0x80 for b in data),
    # tmux answers for itself, without sixel, and passes no kitty query on
    'no-image': b'\x1bP' not in data and b'\x1b_Ga=T' not in data,
    # a vt100's own: cursor moves, erasing, attributes, shift in; no private modes
    'vt100': all(re.fullmatch(rb'\x1b\[[0-9;]*[HJKm]', m.group(0))
                 for m in re.finditer(rb'\x1b(\[[0-9;?]*[ -/]*[@-~]|[^\[])', data)),
}
bad = [r for r in sys.argv[2:] if not rules[r]]
if bad:
    print('bytes break:', ' '.join(bad), file=sys.stderr)
    if 'vt100' in bad:
        print('  not a vt100\'s:', set(m.group(0) for m in re.finditer(rb'\x1b(\[[0-9;?]*[ -/]*[@-~]|[^\[])', data)
              if not re.fullmatch(rb'\x1b\[[0-9;]*[HJKm]', m.group(0))), file=sys.stderr)
    sys.exit(1)
PY
}

# Ends with Esc (exit 0), or with SIGTERM when END=term (the break, exit 255).
kind() {  # [END=term] kind NAME SYMBOLS "ENV..." "OPTIONS..." RULE...
  local name=$1 symbols=$2 env=$3 options=$4
  shift 4
  tm new-session -d -s "$name" -x 100 -y 30 \
    "stty -g > $work/$name.before; while [ ! -e $work/$name.go ]; do sleep 0.05; done; env -u COLORTERM -u NO_COLOR -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 $env sh -c 'echo \$\$ > $work/$name.pid; exec \"\$0\" \"\$@\"' $bin --backend terminal $options --keys 'wait:1 .' > $work/$name.out 2> $work/$name.err; echo \$? > $work/$name.rc; stty -g > $work/$name.after; sleep 60"
  tm pipe-pane -t "$name" -o "cat > $work/$name.bytes"
  touch "$work/$name.go"
  dump "$work/five.png" 100 30 "$symbols" > "$work/$name.expected"
  check "$name: the picture in $symbols" same_text "$name" "$work/$name.expected"
  check "$name: lit cells as in the figure" [ "$(LC_ALL=C.UTF-8 grep -o '[^ ]' "$work/$name.pane" | wc -l)" -eq \
    "$(dump "$work/five.png" 100 30 "$symbols" --lit)" ]
  if [[ ${END:-esc} == term ]]; then
    kill -TERM "$(cat "$work/$name.pid")"
    check "$name: ends on SIGTERM" wait_for "$work/$name.rc"
    check "$name: exit 255" [ "$(cat "$work/$name.rc")" = 255 ]
  else
    tm send-keys -t "$name" Escape
    check "$name: ends" wait_for "$work/$name.rc"
    check "$name: exit 0" [ "$(cat "$work/$name.rc")" = 0 ]
  fi
  check "$name: terminal restored" restored "$name"
  check "$name: the screen left as it was found (empty)" \
    sh -c "! tmux -S $sock capture-pane -p -t $name | grep -q '[^ ]'"
  check "$name: bytes: $*" bytes_check "$work/$name.bytes" "$@"
}
kind k256 braille "TERM=xterm-256color" "" colour 256 braille no-image
kind k24 braille "TERM=xterm-256color COLORTERM=truecolor" "" colour 24bit braille no-image
kind k8 braille "TERM=xterm" "" colour no-256 braille no-image
END=term kind kvt100 braille "TERM=vt100" "" no-colour vt100 braille no-image
END=term kind klinux blocks "TERM=linux" "" colour no-256 no-braille blocks no-image
kind kascii ascii "TERM=xterm-256color LC_ALL=C" "" ascii no-image
kind knocolor braille "TERM=xterm-256color NO_COLOR=1" "" no-colour braille no-image
# The choice overridden: blocks and 8 colours on a terminal of 256.
kind kforced blocks "TERM=xterm-256color" "--symbols blocks --colors 8" colour no-256 blocks no-image

# 14. An unknown TERM is drawn as a vt100, and says so once the terminal is given back.
kind kunknown braille "TERM=no-such-terminal" "" no-colour vt100 braille no-image
check "unknown TERM: says so" grep -q "TERM=no-such-terminal is not in the terminfo database: drawn as a vt100" "$work/kunknown.err"

# 15. Shrunk below 40 x 12 while running: a notice until it is large enough
#     again, and the run goes on.
start shrink 60 20 --keys "'wait:1 .'"
check "shrink: picture appears" wait_for_picture shrink
tm resize-window -t shrink -x 30 -y 10
check "shrink: the notice" sh -c "for i in \$(seq 50); do tmux -S $sock capture-pane -p -t shrink | grep -q 'Terminal 30 x 10' && exit 0; sleep 0.1; done; exit 1"
check "shrink: no picture under the notice" sh -c "! tmux -S $sock capture-pane -p -t shrink | grep -q $'\xe2[\xa0-\xa3]'"
tm resize-window -t shrink -x 60 -y 20
check "shrink: the picture again" same_text shrink "$work/five60.txt"
tm send-keys -t shrink Escape
check "shrink: ends" wait_for "$work/shrink.rc"
check "shrink: exit 0" [ "$(cat "$work/shrink.rc")" = 0 ]

# 16. A message written while the picture is up is readable once the
#     terminal is given back: a screenshot whose folder is gone by the end.
tm new-session -d -s late -x 100 -y 30 "bash --norc --noprofile -i"
sleep 0.3
mkdir "$work/gone"
tm send-keys -t late "PS1='$ '; cd $work; $bin --backend terminal --keys 'wait:1 .' --screenshot gone/x.png; echo rc=\$? > $work/late.rc" Enter
check "late: picture appears" wait_for_picture late
rm -r "$work/gone"  # with the screenshot begun in it
tm send-keys -t late Escape
check "late: ends" wait_for "$work/late.rc"
check "late: exit 74" grep -q "rc=74" "$work/late.rc"
check "late: the message is on the main screen" sh -c "tmux -S $sock capture-pane -p -t late | grep -q 'ondrivex: cannot write gone/x.png'"

# 17. The automatic choice draws on the terminal with standard output
#     redirected, as --backend terminal does.
tm new-session -d -s redirected -x 80 -y 24 \
  "env -u DISPLAY -u WAYLAND_DISPLAY $bin --keys 'wait:1 .' > $work/redirected.out 2> $work/redirected.err; echo \$? > $work/redirected.rc; sleep 60"
check "redirected: picture in the terminal" wait_for_picture redirected
tm send-keys -t redirected Escape
check "redirected: ends" wait_for "$work/redirected.rc"
check "redirected: exit 0" [ "$(cat "$work/redirected.rc")" = 0 ]

# 18. Esc waits for the rest of a key's sequence: an arrow key whose bytes
#     come 100 ms apart (a slow link) is the arrow; with ESCDELAY=30 the same
#     bytes are Esc (power off), '[' and 'A'.
split_key() {  # split_key NAME ENV...: Esc, a pause, then "[A"
  local name=$1
  shift
  tm new-session -d -s "$name" -x 80 -y 24 \
    "env $* $bin --backend terminal --log-keys $work/$name.keys > /dev/null; echo \$? > $work/$name.rc; sleep 60"
  wait_for_picture "$name"
  tm send-keys -t "$name" Escape
  sleep 0.1
  tm send-keys -t "$name" -l '[A'
  sleep 0.6
}
split_key slow
check "split arrow: still running" [ ! -e "$work/slow.rc" ]
tm send-keys -t slow Escape
check "split arrow: ends on Esc" wait_for "$work/slow.rc"
check "split arrow: logged as up, then esc" sh -c "grep -v '^#' $work/slow.keys | tr -s ' \n' ' ' | grep -Eq '(^| )up( wait:[0-9]+)? esc'"
split_key fast ESCDELAY=30
check "ESCDELAY=30: the same bytes are Esc" wait_for "$work/fast.rc"
check "ESCDELAY=30: exit 0" [ "$(cat "$work/fast.rc")" = 0 ]

# 19. A terminal that does not answer what it draws (under script, with no
#     one on the other side): the wait is bounded and the picture is braille.
tm new-session -d -s mute -x 80 -y 24 \
  "script -qfec 'stty cols 80 rows 24; $bin --backend terminal --keys \"wait:1 .\" --frames 40' $work/mute.typescript < /dev/null > /dev/null; echo \$? > $work/mute.rc; sleep 60"
check "no answer: ends" wait_for "$work/mute.rc"
check "no answer: exit 0" [ "$(cat "$work/mute.rc")" = 0 ]
check "no answer: braille, no image" python3 -c "
import sys; d = open('$work/mute.typescript', 'rb').read()
sys.exit(not (b'\xe2\xa0' in d or b'\xe2\xa1' in d) or b'\x1bP' in d or b'\x1b_Ga=T' in d)"

# 20. --symbols sixel and kitty: the image, decoded (sixel by ImageMagick,
#     kitty's strips of PNG by ImageMagick), is the page at 4:3, every device pixel the
#     colour of the page pixel under it.
image_check() {  # image_check KIND BYTES PAGE.png
  python3 - "$@" <<'PY'
import base64, re, subprocess, sys, zlib
kind, path, page = sys.argv[1:4]
data = open(path, 'rb').read()
def rgb(args):
    return subprocess.run(['convert'] + args + ['-depth', '8', 'rgb:-'], check=True,
                          capture_output=True).stdout
if kind == 'sixel':
    start = data.index(b'\x1bP')
    open(path + '.six', 'wb').write(data[start:data.index(b'\x1b\\', start) + 2])
    w, h = map(int, subprocess.run(['identify', '-format', '%w %h', 'sixel:' + path + '.six'],
                                   check=True, capture_output=True, text=True).stdout.split())
    subprocess.run(['convert', 'sixel:' + path + '.six', path + '.png'], check=True)
    img = rgb([path + '.png'])  # (straight from sixel to rgb, this ImageMagick loses the colours)
else:
    # The first picture: every strip once, top to bottom, each a PNG.
    strips, chunks, seen = [], [], set()
    for m in re.finditer(rb'\x1b_G(?:a=T,f=100,i=(\d+),[^;]*,)?m=([01]);([A-Za-z0-9+/=]*)\x1b\\',
                         data):
        if m.group(1) is not None:
            if m.group(1) in seen:
                break
            seen.add(m.group(1))
        chunks.append(m.group(3))
        if m.group(2) == b'0':
            open(path + '.png', 'wb').write(base64.b64decode(b''.join(chunks)))
            sw, sh = map(int, subprocess.run(['identify', '-format', '%w %h', path + '.png'],
                                             check=True, capture_output=True, text=True).stdout.split())
            strips.append((sw, sh, rgb([path + '.png'])))
            chunks = []
    w, h = strips[0][0], sum(sh for _, sh, _ in strips)
    img = b''.join(pixels for _, _, pixels in strips)
src = rgb([page])
assert abs(w * 3 - h * 4) <= 4 and w >= 640 and h >= 350, (w, h)
assert len(img) == w * h * 3, (len(img), w, h)
bad = 0
for dy in range(h):
    for dx in range(w):
        i, j = 3 * (dy * w + dx), 3 * ((dy * 350 // h) * 640 + dx * 640 // w)
        if any(abs(img[i + k] - src[j + k]) > 3 for k in range(3)):
            bad += 1
if bad:
    sys.exit(f'{kind}: {bad} of {w * h} pixels differ from the page')
PY
}
(cd "$work" && "$bin" --backend headless --frames 1 --screenshot first.png)  # the first picture shown
for kind in sixel kitty; do
  tm new-session -d -s "$kind" -x 120 -y 40 \
    "while [ ! -e $work/$kind.go ]; do sleep 0.05; done; $bin --backend terminal --symbols $kind --keys 'wait:1 .' --frames 10 > /dev/null; echo \$? > $work/$kind.rc; sleep 60"
  tm pipe-pane -t "$kind" -o "cat > $work/$kind.bytes"
  touch "$work/$kind.go"
  check "$kind: ends" wait_for "$work/$kind.rc"
  check "$kind: exit 0" [ "$(cat "$work/$kind.rc")" = 0 ]
  check "$kind: the image is the page" image_check "$kind" "$work/$kind.bytes" "$work/first.png"
done

# 21. GNU screen, which keeps the main screen under its default "altscreen
#     off": the picture is cleared before the terminal is given back, so none
#     of it stays under the prompt. Its session is named and ended by name,
#     its sockets in this test's folder.
if command -v screen > /dev/null; then
  mkdir -m 700 "$work/screens"
  gnu="ondrivex-test-$$"
  tm new-session -d -s gnu -x 100 -y 30 \
    "SCREENDIR=$work/screens screen -q -c /dev/null -S $gnu sh -c '$bin --backend terminal --frames 70; echo \$? > $work/gnu.rc; sleep 60'"
  check "GNU screen: the picture appears" wait_for_picture gnu
  check "GNU screen: ends" wait_for "$work/gnu.rc"
  sleep 0.3
  check "GNU screen: the picture cleared away" no_picture gnu
  SCREENDIR=$work/screens screen -S "$gnu" -X quit > /dev/null 2>&1
fi

summary terminal
