#!/usr/bin/env bash
# The terminal backend as a person sees it: the program in a tmux pane of a
# fixed size, keys typed with send-keys, the pane read with capture-pane.
#   terminal_tmux.sh ONDRIVEX BRAILLE_DUMP
set -u
source "$(dirname "$0")/check.sh"
bin=$1
dump=$2
work=$(mktemp -d)
sock="ondrivex-test-$$"
tm() { tmux -L "$sock" -f /dev/null "$@"; }
cleanup() { tm kill-server >/dev/null 2>&1; rm -rf "$work"; }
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
"$dump" "$work/five.png" 100 30 > "$work/five.txt"
start pic 100 30 --keys "'wait:1 .'"
check "picture appears" wait_for_picture pic
sleep 0.5
check "picture equals the headless one at 100x30" same_text pic "$work/five.txt"

# 2. A resize redraws at the new size with no stale cells.
tm resize-window -t pic -x 60 -y 20
sleep 0.7
"$dump" "$work/five.png" 60 20 > "$work/five60.txt"
check "picture redrawn at 60x20" same_text pic "$work/five60.txt"

# 3. Keys act: "-" collapses the trace to one spot (fewer braille dots).
tm send-keys -t pic -- -
sleep 0.5
(cd "$work" && "$bin" --backend headless --keys "wait:1 . -" --frames 4 --screenshot spot.png)
"$dump" "$work/spot.png" 60 20 > "$work/spot.txt"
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
check "suspended: shell says stopped" sh -c "tmux -L $sock capture-pane -p -t job | grep -qi stopped"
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
tm new-session -d -s stale -x 80 -y 24 \
  "DISPLAY=:77 $bin --keys 'wait:1 .' 2> $work/stale.err; echo \$? > $work/stale.rc; sleep 60"
check "stale DISPLAY: picture in the terminal" wait_for_picture stale
tm send-keys -t stale Escape
check "stale DISPLAY: ends" wait_for "$work/stale.rc"
check "stale DISPLAY: exit 0" [ "$(cat "$work/stale.rc")" = 0 ]
check "stale DISPLAY: says why" grep -q "not in a window: cannot reach the X server at DISPLAY=:77" "$work/stale.err"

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
check "tall: the bottom row names Esc" sh -c "tmux -L $sock capture-pane -p -t tall | tail -1 | grep -q 'Esc ends'"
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

summary terminal
