#!/usr/bin/env bash
# Checks that a build of the program is hardened:
#   packaging/check-hardening.sh BUILD-DIR ARCH  (ARCH: amd64, arm64, armhf, i386)
# - the program is position independent, its relocations read-only after
#   start (RELRO, BIND_NOW), its stack not executable;
# - the project's code was compiled with -fstack-clash-protection, and every
#   object of its libraries carries the control-flow protection in its notes
#   (readelf -n): IBT and SHSTK on amd64, BTI and PAC on arm64 (armhf and
#   i386 have none in Debian 12's compilers).
# The program itself carries no such note on Debian 12: its C start-up files
# (crt1.o, crti.o, crtn.o of glibc 2.36) have none, and the linker keeps a
# feature only when every object has it. Forcing it (-z ibt, -z force-bti)
# would claim it for start-up code that has no landing pads.
set -euo pipefail
build=$1 arch=$2
fail() {
  echo "check-hardening.sh: $build: $*" >&2
  exit 1
}
case $arch in
  amd64) feature="x86 feature: IBT, SHSTK" ;;
  arm64) feature="AArch64 feature: BTI, PAC" ;;
  armhf | i386) feature= ;;
  *) fail "no hardening is known for $arch" ;;
esac
bin=$build/ondrivex
[[ -x $bin ]] || fail "no program"
readelf -h "$bin" | grep -q 'Type: *DYN' || fail "the program is not position independent"
readelf -lW "$bin" | grep -q GNU_RELRO || fail "the program has no RELRO segment"
readelf -dW "$bin" | grep -qE 'FLAGS.*\bNOW\b|BIND_NOW' || fail "the program's symbols are not bound at start (BIND_NOW)"
readelf -lW "$bin" | grep GNU_STACK | grep -q ' RW ' || fail "the program's stack is executable"

grep -rqs -- -fstack-clash-protection "$build/CMakeFiles" "$build/build.ninja" ||
  fail "the code was not compiled with -fstack-clash-protection"
if [[ -z $feature ]]; then
  echo "$arch: PIE, RELRO, BIND_NOW, no executable stack; stack clash protection"
  exit 0
fi
objects=0 marked=0
for lib in "$build"/libondrivex_*.a; do
  # readelf -n prints each member's name ("File: LIB(OBJ)") before its notes.
  read -r n m < <(readelf -n "$lib" | awk -v f="$feature" '
    /^File: / {n++} index($0, f) {m++} END {print n + 0, m + 0}')
  objects=$((objects + n)) marked=$((marked + m))
done
((objects > 20)) || fail "only $objects objects found in its libraries"
((marked == objects)) || fail "$((objects - marked)) of its $objects objects lack '$feature'"
echo "$arch: PIE, RELRO, BIND_NOW, no executable stack; stack clash protection; '$feature' in all $objects objects"
