# What the shell tests of real terminals share: a scratch folder ($work), an
# Xvfb of the test's own on a free display (start_xvfb SIZE, which exports
# DISPLAY), the terminals it starts ($terms, killed by their pids), all of it
# ended when the test ends; and wait_for FILE (at most 10 s for it to be
# written).
work=$(mktemp -d)
xvfb=
terms=()
cleanup() {
  for p in "${terms[@]}"; do kill "$p" 2>/dev/null; done
  if [[ -n $xvfb ]]; then
    kill -TERM "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb() {  # SIZE, as WIDTHxHEIGHTxDEPTH
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3> "$work/display" 2> "$work/xvfb.err" &
  xvfb=$!
  for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$work/display")"
}

wait_for() {  # the file exists, at most 10 s
  for _ in $(seq 100); do [[ -s $1 ]] && return 0; sleep 0.1; done
  return 1
}
