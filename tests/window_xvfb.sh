#!/usr/bin/env bash
# The window backend as a person sees it: the program in a real window on a
# virtual X server (Xvfb), keys typed with xdotool, the screen captured.
#   window_xvfb.sh ONDRIVEX X11_CLOSE DESKTOP_ENTRY SDL_STANDIN
# (DESKTOP_ENTRY: the build's ID.desktop; SDL_STANDIN: tests/sdl_standin.cpp's
# library, SDL2 with a GL renderer of the test's naming)
# It shares the machine: it ends only what it started, by pid, and each X
# server it starts takes a display that is free (-displayfd) and is ended
# with SIGTERM and waited for, so that it leaves no lock file behind.
set -u
source "$(dirname "$0")/check.sh"
bin=$1
closer=$2
desktop_entry=$3
standin=$4
app_id=$(basename "$desktop_entry" .desktop)
work=$(mktemp -d)
pids=()      # what the script started in the background
servers=()   # its X servers

# Starts an X server of SIZE on a free display: its number in $display,
# its pid in $server (and in servers and $work/servers).
xserver() {  # xserver SIZE LOG
  local fifo=$work/displayfd
  mkfifo "$fifo"
  # -noreset: it would reset when its last client goes, refusing new ones meanwhile
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$fifo" >"$2" 2>&1 &
  server=$!
  servers+=("$server")
  echo "$server" >>"$work/servers"
  display=
  read -r -t 10 display <"$fifo"
  rm -f "$fifo"
  [[ -n $display ]] || { echo "window: Xvfb named no display within 10 s: $(head -5 "$2")"; exit 1; }
}
# Ends an X server the script started, and waits for it to go.
end_server() { kill -TERM "$1" 2>/dev/null && wait "$1" 2>/dev/null; }

# The programs' own pids (not their subshells'), from start and run_bg.
program_pids() { cat "$work"/*.pid 2>/dev/null; }
watchdog=
cleanup() {
  [[ -n $watchdog ]] && kill "$watchdog" 2>/dev/null
  for p in $(program_pids) "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${servers[@]}"; do end_server "$p"; done
  rm -rf "$work"
}
trap cleanup EXIT

xserver 1600x1200x24 "$work/xvfb.log"
export DISPLAY=":$display"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

# Runs COMMAND with the SDL2 library LIB opened in place of the system's
# (the build's test hook): the one place that says how.
with_sdl() {  # with_sdl LIB COMMAND...
  ONDRIVEX_TEST_SDL_LIBRARY=$1 "${@:2}"
}

# Each part says when it begins, so a run that hangs shows where; and well
# before the suite's time limit a watchdog lists what is still running and
# ends it, so the part fails by name instead of the whole test timing out.
step() { echo "part $1" >"$work/step"; }
(
  sleep "${WINDOW_WATCHDOG_S:-150}" </dev/null >/dev/null 2>&1  # holds no pipe of the test once ended
  echo "window: still in $(cat "$work/step" 2>/dev/null) after ${WINDOW_WATCHDOG_S:-150} s; still running:"
  mine=$(program_pids; ps -o pid= --ppid $$ | grep -vwFf "$work/servers" | grep -vw "$BASHPID")
  ps -o pid,ppid,etime,args -p "$(echo $mine | tr ' ' ,)" 2>/dev/null
  # The programs; then the tools the script waits for, its own children.
  for p in $mine; do kill -KILL "$p" 2>/dev/null; done
) &
watchdog=$!

# Two pictures that differ are kept to look at, in the folder the test runs
# in (ctest's: the build's tests/), as window-differs-NAME.
same_pixels() {
  local d
  d=$(compare -metric AE "$1" "$2" null: 2>&1)
  [[ $d == 0 ]] && return 0
  cp "$1" "window-differs-${1##*/}"
  cp "$2" "window-differs-${2##*/}"
  echo "  $1 and $2 differ in $d pixels (kept as window-differs-${1##*/} and window-differs-${2##*/} in $PWD)"
  return 1
}

# Runs the program with ARGS in $work, in the background, as NAME: its
# output in NAME.out and NAME.err, its pid in NAME.pid, its exit code in NAME.rc.
run_bg() {  # run_bg NAME COMMAND...
  local name=$1
  shift
  (
    cd "$work" || exit
    "$@" >"$work/$name.out" 2>"$work/$name.err" &
    echo $! >"$work/$name.pid"
    wait $!
    echo $? >"$work/$name.rc"
  ) &
  pids+=($!)
  for _ in $(seq 50); do [[ -s $work/$name.pid ]] && break; sleep 0.02; done
}

# The window NAME's program shows, once it is on the screen (only the
# program's own, and only once mapped: never one it has given up).
find_window() {  # find_window NAME
  xdotool search --onlyvisible --pid "$(cat "$work/$1.pid")" --name '^Ondrivex - Esc ends' \
    2>/dev/null | tail -1
}

# Starts the program in a window with ARGS as NAME; waits for its window, in $win.
start() {  # start NAME ARGS...
  local name=$1
  shift
  run_bg "$name" "$bin" --backend window "$@"
  wait_window "$name"
}

# Waits for the window of NAME's program, in $win, and gives it the focus.
wait_window() {  # wait_window NAME
  local name=$1
  for _ in $(seq 200); do  # up to 20 s: a loaded machine may be slow to start it
    win=$(find_window "$name")
    [[ -n $win ]] && break
    sleep 0.1
  done
  if [[ -z $win ]]; then
    local pid
    pid=$(cat "$work/$name.pid")
    echo "  no window for $name (pid $pid, $(ps -o stat=,wchan= -p "$pid" || echo ended)):" \
      "$(for w in $(xdotool search --pid "$pid"); do xwininfo -id "$w" | grep -E "Map State"; done)" \
      "$(tr '\n' ' ' <"$work/$name.err")"
    return 1
  fi
  # The keys go to it, as after a click (a window manager that is still
  # starting may not give it the focus itself).
  for _ in $(seq 20); do
    [[ $(xdotool getwindowfocus 2>/dev/null) == "$win" ]] && break
    xdotool windowfocus "$win" 2>/dev/null
    sleep 0.1
  done
  sleep 0.3
}

ended() {  # ended NAME: waits up to 10 s for the run to end
  for _ in $(seq 100); do [[ -s $work/$1.rc ]] && return 0; sleep 0.1; done
  return 1
}

headless() {  # headless FILE KEYS FRAMES [OPTION...]
  (cd "$work" && "$bin" --backend headless --keys "$2" --frames "$3" --screenshot "$1" "${@:4}")
}

# Presses F12 and prints the screenshot it wrote, as shown (headless ... --as-shown
# is its like), waiting up to 10 s for it.
f12() {
  rm -f "$work"/ondrivex-*.png
  sleep 0.5  # the keys typed before have had their frames
  xdotool key F12
  for _ in $(seq 100); do
    ls "$work"/ondrivex-*.png >/dev/null 2>&1 && { sleep 0.2; ls "$work"/ondrivex-*.png | head -1; return; }
    sleep 0.1
  done
}

step 1
# 1. A scripted window run gives the headless run's picture, pixel for pixel.
(cd "$work" && "$bin" --backend window --keys "/ / + wait:2 right up" --frames 12 --screenshot win.png)
check "scripted window run exits 0" [ $? = 0 ]
headless head.png "/ / + wait:2 right up" 12
check "scripted window run equals headless" same_pixels "$work/win.png" "$work/head.png"

step 2
# 2. The window itself shows the picture at 4:3 in the palette's colours.
#    "wait:1 ." freezes the figure from frame 2 on.
check "window opens" start cap --keys "wait:1 ."
eval "$(xdotool getwindowgeometry --shell "$win")"
check "default window is 1280x960" [ "${WIDTH}x${HEIGHT}" = 1280x960 ]
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/cap.png"
# The border is white: its bounding box is the picture.
read -r pw ph < <(convert "$work/cap.png" -fill black +opaque white -trim -format '%w %h' info:)
check "picture is 4:3 (${pw}x${ph})" [ $((pw * 3)) -ge $((ph * 4 - 8)) -a $((pw * 3)) -le $((ph * 4 + 8)) ]
colours=$(convert "$work/cap.png" -format %c histogram:info:)
check "trace in light green 55FF55" grep -qi "#55FF55" <<<"$colours"
check "graticule in white FFFFFF" grep -qi "#FFFFFF" <<<"$colours"

step 3
# 3. Keys typed on the keyboard act, checked through F12 screenshots.
xdotool key minus
sleep 0.3
shot=$(f12)
check "F12 writes a screenshot" [ -n "$shot" ]
check "F12 names it on standard error" grep -q "screenshot saved as ondrivex-" "$work/cap.err"
check "F12 names it in the title" grep -q "screenshot saved as ondrivex-" <<<"$(xdotool getwindowname "$win")"
headless spot.png "wait:1 . -" 4 --as-shown
check "minus gives one spot" same_pixels "$shot" "$work/spot.png"
xdotool key plus Right
sleep 0.3
headless wide.png "wait:1 . - + right" 8 --as-shown
check "plus and Right: a wider figure" same_pixels "$(f12)" "$work/wide.png"
# The keypad: Num Lock on gives characters, off gives the arrows. Keys go by
# keycode, so that the server's Num Lock state alone decides what they mean.
numlock() {  # numlock on|off
  for _ in 1 2 3; do
    xset q | grep -q "Num Lock: *$1" && return 0
    xdotool key Num_Lock
    sleep 0.3
  done
  xset q | grep -q "Num Lock: *$1"
}
keycode() { xmodmap -pke | awk -v k="$1" '{ for (i = 4; i <= NF; i++) if ($i == k) { print $2; exit } }'; }
kp6=$(keycode KP_6)
kp8=$(keycode KP_8)
check "Num Lock on" numlock on
xdotool key KP_Subtract KP_Add KP_Divide "$kp6" "$kp8"
sleep 0.4
headless kp1.png "wait:1 . - + right - + /" 12 --as-shown
check "keypad with Num Lock on: + - / act, digits do nothing" same_pixels "$(f12)" "$work/kp1.png"
check "Num Lock off" numlock off
xdotool key "$kp6" "$kp8"
sleep 0.4
headless kp2.png "wait:1 . - + right - + / right up" 14 --as-shown
check "keypad with Num Lock off: arrows" same_pixels "$(f12)" "$work/kp2.png"
xdotool key Escape
check "Esc ends" ended cap
check "Esc exit 0" [ "$(cat "$work/cap.rc")" = 0 ]

step 4
# 4. Ctrl+Pause is the break: "^C", exit 255, window gone.
start brk
xdotool key ctrl+Pause
check "break ends" ended brk
check "break exit 255" [ "$(cat "$work/brk.rc")" = 255 ]
check "break prints ^C" [ "$(cat "$work/brk.out")" = "^C" ]
check "break closes the window" [ -z "$(xdotool search --name '^Ondrivex - Esc ends' 2>/dev/null)" ]

step 5
# 5. The close button ends the program as Esc does.
start cls
"$closer" "$win"
check "close button ends" ended cls
check "close button exit 0" [ "$(cat "$work/cls.rc")" = 0 ]

# 5a. The close button acts at once while a piped script stalls: its writer
#     sent one token and keeps the FIFO open without another for 30 s.
mkfifo "$work/stall.keys"
(echo +; exec sleep 30) >"$work/stall.keys" &
stall_writer=$!
start stall --keys-file stall.keys
"$closer" "$win"
check "close button ends a run whose script stalls" ended stall
check "close button while the script stalls: exit 0" [ "$(cat "$work/stall.rc")" = 0 ]
kill "$stall_writer" 2>/dev/null
wait "$stall_writer" 2>/dev/null

step 5b
# 5b. The stop signals are the break, as Ctrl+Pause is, and the screenshot is written.
for sig in TERM INT HUP QUIT; do
  start "sig$sig" --screenshot "sig$sig.png"
  kill "-$sig" "$(cat "$work/sig$sig.pid")"
  check "SIG$sig ends" ended "sig$sig"
  check "SIG$sig exit 255" [ "$(cat "$work/sig$sig.rc")" = 255 ]
  check "SIG$sig prints ^C" [ "$(cat "$work/sig$sig.out")" = "^C" ]
  check "SIG$sig screenshot written" [ -s "$work/sig$sig.png" ]
done

step 5c
# 5c. F12 that cannot write says so, leaves nothing behind and keeps running.
rm -f "$work"/ondrivex-*
run_bg f12full bash -c "trap '' XFSZ; ulimit -f 1; exec \"\$0\" --backend window" "$bin"
check "F12 on a full disk: the window opens" wait_window f12full
xdotool key F12
said() {  # said PATTERN FILE: FILE has PATTERN, or has it within 10 s
  for _ in $(seq 100); do grep -q "$1" "$2" && return 0; sleep 0.1; done
  return 1
}
check "F12 on a full disk says so" said "cannot write ondrivex-" "$work/f12full.err"
check "F12 on a full disk leaves nothing" [ -z "$(ls "$work" | grep '^ondrivex-')" ]
check "F12 on a full disk keeps running" [ ! -e "$work/f12full.rc" ]
xdotool key Escape
check "F12 run ends" ended f12full

step 5d
# 5d. At 1:1 the window shows just the page's three colours; with the
#     afterglow, shades of the trace's green appear between the figures,
#     while the screenshot of the same run stays the exact page.
colours() { convert "$1" -format '%k' info:; }
for glow in 0 500; do
  start "glow$glow" --square-pixels --scale 1 --phosphor "$glow" --screenshot "glow$glow.png"
  sleep 1
  import -window "$win" "$work/glow$glow-window.png"
  xdotool key Escape
  ended "glow$glow"
done
check "no afterglow: the window shows 3 colours" [ "$(colours "$work/glow0-window.png")" = 3 ]
check "--phosphor 500: shades of green in the window" [ "$(colours "$work/glow500-window.png")" -gt 10 ]
check "--phosphor 500: the screenshot is the exact page" [ "$(colours "$work/glow500.png")" = 3 ]
# With --beam the window shows the beam (many shades of the phosphor, the
# graticule still white), and a resize draws it again at the new size.
start beam --beam --scale 1 --screenshot beam.png
sleep 1
import -window "$win" "$work/beam-window.png"
xdotool windowsize "$win" 900 675
sleep 0.8
import -window "$win" "$work/beam-resized.png"
xdotool key Escape
ended beam
check "--beam: the beam's shades in the window" [ "$(colours "$work/beam-window.png")" -gt 30 ]
check "--beam: the graticule stays white" \
  [ "$(convert "$work/beam-window.png" -fill black +opaque white -format '%[fx:mean>0.002]' info:)" = 1 ]
check "--beam: resized, the beam again" [ "$(colours "$work/beam-resized.png")" -gt 30 ]
check "--beam: the screenshot is the exact page" [ "$(colours "$work/beam.png")" = 3 ]

step 6
# 6. A resized window letterboxes the 4:3 picture.
start rsz --keys "wait:1 ."
xdotool windowsize "$win" 1000 500
sleep 0.6
eval "$(xdotool getwindowgeometry --shell "$win")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/rsz.png"
read -r pw ph < <(convert "$work/rsz.png" -fill black +opaque white -trim -format '%w %h' info:)
check "resized to ${WIDTH}x${HEIGHT}: picture ${pw}x${ph} at 4:3 filling the height" \
  [ "$ph" -ge $((HEIGHT - 2)) -a $((pw * 3)) -ge $((ph * 4 - 8)) -a $((pw * 3)) -le $((ph * 4 + 8)) ]
xdotool key Escape
ended rsz

step 7
# 7. Window options: --scale, --square-pixels; full screen, which needs a
#    window manager to grant it.
geometry() {
  WIDTH=0 HEIGHT=0
  eval "$(xdotool getwindowgeometry --shell "$win" 2>/dev/null)"
  echo "${WIDTH}x${HEIGHT}"
}
# The window's size is WxH, or becomes it within 5 s (a window manager, or
# the X server, takes its time to grant a size).
becomes() {  # becomes WxH
  for _ in $(seq 50); do [[ $(geometry) == "$1" ]] && return 0; sleep 0.1; done
  echo "  the window $win is $(geometry), not $1"
  return 1
}
start big --scale 8
check "--scale 8 on 1600x1200 opens at scale 2: 1280x960" becomes 1280x960
check "--scale 8 says so" grep -q "does not fit the display (1600 x 1200); it opens at scale 2" "$work/big.err"
xdotool key Escape
ended big
start sq --scale 2 --square-pixels
check "--square-pixels --scale 2 is 1280x700" becomes 1280x700
xdotool key Escape
ended sq
start fsbare --fullscreen --keys "wait:1 ."
check "--fullscreen without a window manager covers the desktop" becomes 1600x1200
import -window root "$work/fsbare.png"
read -r pw ph < <(convert "$work/fsbare.png" -fill black +opaque white -trim -format '%w %h' info:)
check "--fullscreen without a window manager: the picture is all there (${pw}x${ph})" \
  [ "$pw" -ge 1590 -a "$ph" -ge 1190 ]
xdotool key Escape
ended fsbare
# Once it has started (it announces itself on the root window before it
# takes new windows, which it may then leave unmapped), openbox runs the
# --startup command.
openbox --startup "touch $work/wm-ready" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -e $work/wm-ready ]] && break; sleep 0.1; done
check "openbox starts" [ -e "$work/wm-ready" ]
start sc1 --scale 1
check "--scale 1 is 640x480" becomes 640x480
xdotool key alt+Return
check "Alt+Enter: full screen 1600x1200" becomes 1600x1200
xdotool key alt+Return
check "Alt+Enter again: back to 640x480" becomes 640x480
xdotool key Escape
check "full-screen run ends" ended sc1
start fs --fullscreen
check "--fullscreen starts full screen" becomes 1600x1200
xdotool key Escape
ended fs

step 8
# 8. The X server goes away mid-run: a clear message and exit 69, the
#    screenshot and the recording finished, and a key log that replays the
#    run to the frame it ended in.
xserver 800x600x24 "$work/xvfb2.log"
n2=$display
xvfb2=$server
for _ in $(seq 50); do DISPLAY=":$n2" xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
run_bg lost env DISPLAY=":$n2" "$bin" --backend window --keys "+ + up wait:2 /" --screenshot lost.png \
  --record lost.gif --log-keys lost.keys
for _ in $(seq 100); do
  [[ -n $(DISPLAY=":$n2" find_window lost) ]] && break
  sleep 0.1
done
sleep 0.5
end_server "$xvfb2"  # SIGTERM: the server closes every connection and goes
check "a lost X server ends the run" ended lost
check "a lost X server: exit 69" [ "$(cat "$work/lost.rc")" = 69 ]
check "a lost X server says so" grep -q "the display was lost: the connection to the X server at :$n2 broke" "$work/lost.err"
check "a lost X server: the GIF is whole" bash -c "gifsicle --info '$work/lost.gif' >/dev/null 2>&1 || identify '$work/lost.gif' >/dev/null"
check "a lost X server: the key log ends with esc" bash -c "tail -1 '$work/lost.keys' | grep -q 'esc\$'"
(cd "$work" && "$bin" --backend headless --keys-file lost.keys --screenshot lost-replay.png)
check "a lost X server: the key log replays to the same picture" same_pixels "$work/lost.png" "$work/lost-replay.png"

step 9
# 9. The renderer: under Xvfb GL would be drawn by the processor, so the
#    window takes SDL's software renderer; it shows the GL renderer's
#    picture (the two linear filters round the blended edge rows apart by
#    at most a few levels), and SDL_RENDER_DRIVER still chooses GL.
for r in default opengl; do
  if [[ $r == default ]]; then start "rnd$r" --keys "wait:1 ."; else
    SDL_RENDER_DRIVER=$r start "rnd$r" --keys "wait:1 ."; fi
  sleep 0.5
  import -window "$win" "$work/rnd$r.png"
  xdotool key Escape
  ended "rnd$r"
done
close_pixels() { [[ $(compare -metric AE -fuzz 2.5% "$1" "$2" null: 2>&1) == 0 ]]; }
check "software renderer and GL show the same picture" close_pixels "$work/rnddefault.png" "$work/rndopengl.png"
check "the GL picture is not the software one's copy" [ "$(compare -metric AE "$work/rnddefault.png" "$work/rndopengl.png" null: 2>&1)" != 0 ]

# 9b. Where GL is drawn by the processor (Mesa's llvmpipe, softpipe, swrast)
#     the window takes SDL's software renderer instead; on a GPU's GL it
#     keeps GL. The GL renderer's name is a stand-in SDL2's (Xvfb has no GL
#     driver to report one), which logs the renderers the program makes.
for gl in "llvmpipe (LLVM 15.0.6, 256 bits)" softpipe "Mesa X11 swrast" "Software Rasterizer" \
  "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)" "NVIDIA GeForce GTX 1080/PCIe/SSE2"; do
  rm -f "$work/standin.log"
  ONDRIVEX_STANDIN_GL=$gl ONDRIVEX_STANDIN_LOG=$work/standin.log \
    with_sdl "$standin" "$bin" --backend window --frames 3 >/dev/null 2>"$work/standin.err"
  check "GL renderer '$gl': the run exits 0" [ $? = 0 ]
  case $gl in
    AMD* | NVIDIA*) want="renderer accelerated," ;;
    *) want="renderer accelerated,renderer software," ;;
  esac
  made=$(grep renderer "$work/standin.log" | tr '\n' ,)
  check "GL renderer '$gl': $want" [ "$made" = "$want" ]
done

step 10
# 10. The desktop puts the window under its launcher (the class is the
#     desktop entry's name) and shows its icon.
start cls2
check "the desktop entry $app_id.desktop is built" [ -s "$desktop_entry" ]
check "WM_CLASS is the desktop entry's name" \
  grep -q "WM_CLASS(STRING) = \"$app_id\", \"$app_id\"" <<<"$(xprop -id "$win" WM_CLASS)"
check "the window has a 64 x 64 icon" grep -q "Icon (64 x 64)" <<<"$(xprop -id "$win" _NET_WM_ICON)"
xdotool key Escape
ended cls2

step 11
# 11. Without SDL2 (the library's name pointed at one that does not exist,
#     or at a library that is not SDL2): --backend window says so in one
#     line, naming the package; the automatic choice draws in the terminal
#     and says so once at its end, naming the package, where a display is
#     (only there could a window have been), and nothing without one.
for lib in libSDL2-none.so.0 libz.so.1; do
  ONDRIVEX_TEST_SDL_LIBRARY=$lib "$bin" --backend window --frames 1 >"$work/nosdl.out" 2>"$work/nosdl.err"
  check "no SDL2 ($lib): --backend window exit 1" [ $? = 1 ]
  check "no SDL2 ($lib): one line, with the package" \
    [ "$(wc -l <"$work/nosdl.err")" = 1 -a -n "$(grep 'install libsdl2-2.0-0' "$work/nosdl.err")" ]
done
check "no SDL2: it says it is missing" grep -q "SDL2, which is not installed (libSDL2-none.so.0: cannot open" \
  <(ONDRIVEX_TEST_SDL_LIBRARY=libSDL2-none.so.0 "$bin" --backend window 2>&1)
check "not SDL2: it says what lacks" grep -q "libz.so.1 has no SDL_" \
  <(ONDRIVEX_TEST_SDL_LIBRARY=libz.so.1 "$bin" --backend window 2>&1)
for where in display none; do
  unset_display=()
  [[ $where == none ]] && unset_display=(-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER)
  env "${unset_display[@]}" TERM=xterm-256color ONDRIVEX_TEST_SDL_LIBRARY=libSDL2-none.so.0 \
    script -qec "stty cols 100 rows 40; exec '$bin' --frames 3 2>'$work/nosdl-auto.err'" /dev/null \
    >"$work/nosdl-auto.out" 2>&1 </dev/null
  check "no SDL2 ($where): the automatic choice runs in the terminal" [ $? = 0 ]
  check "no SDL2 ($where): the terminal shows its picture" grep -q "Esc ends" "$work/nosdl-auto.out"
  said=$(cat "$work/nosdl-auto.err")
  if [[ $where == display ]]; then
    check "no SDL2: the automatic choice says so in one line, with the package" \
      [ "$(wc -l <"$work/nosdl-auto.err")" = 1 -a -n "$(grep '^ondrivex: not in a window: .*install libsdl2-2.0-0$' <<<"$said")" ]
  else
    check "no SDL2, no display: nothing said" [ -z "$said" ]
  fi
done

step 12
# 12. A stop signal while SDL starts (here on an X server that never
#     answers) ends the run as the break does: "^C" and exit 255.
run_bg silent python3 -c '
import socket, sys, time
for n in range(300, 700):  # the first free X display over TCP (port 6000 + n)
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", 6000 + n))
    except OSError:
        s.close()
        continue
    s.listen(8)
    print(n, flush=True)
    time.sleep(600)
'
for _ in $(seq 50); do [[ -s $work/silent.out ]] && break; sleep 0.1; done
for sig in TERM INT; do
  run_bg "hang$sig" env DISPLAY="127.0.0.1:$(cat "$work/silent.out")" "$bin" --backend window
  sleep 1
  check "SDL's start-up waits on the silent X server" [ ! -e "$work/hang$sig.rc" ]
  kill "-$sig" "$(cat "$work/hang$sig.pid")"
  check "SIG$sig during SDL's start-up ends the run" ended "hang$sig"
  check "SIG$sig during SDL's start-up: exit 255" [ "$(cat "$work/hang$sig.rc")" = 255 ]
  check "SIG$sig during SDL's start-up: ^C" [ "$(cat "$work/hang$sig.out")" = "^C" ]
done
kill "$(cat "$work/silent.pid")"

summary window
