# The checks of the shell test scripts: `check NAME COMMAND...` runs the
# command and counts it passed or failed; `summary WHAT` prints the plain
# "N passed, N failed" line and fails when anything did.
passes=0
failures=0

check() {
  local name=$1
  shift
  if "$@"; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    echo "FAILED: $name"
  fi
}

summary() {
  echo "$1: $passes passed, $failures failed"
  [[ $failures -eq 0 ]]
}
