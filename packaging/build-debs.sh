#!/usr/bin/env bash
# Builds the Debian packages the one way they are made: debian/rules (debhelper
# and CMake) through dpkg-buildpackage, for amd64 and, cross-built, arm64
# (and for the release armhf and i386 too).
#   packaging/build-debs.sh --release DIR   git's HEAD, from scratch: the source
#                                           package too, every build dependency
#                                           checked
#   packaging/build-debs.sh DIR             the work tree as it is (tracked and
#                                           new files), binary packages only
# The source is copied to DIR/ondrivex-VERSION (dpkg-buildpackage writes beside
# it, into DIR/). A work tree's copy keeps its object folders (obj-TRIPLET)
# from run to run and its files' times, so only what changed is built again;
# its arm64 build does not check the build dependencies and is made without
# the window, by the build profile pkg.ondrivex.nowindow (the test machine has
# no arm64 SDL2; without the profile a build without SDL2 fails), and records
# no video (no arm64 FFmpeg headers there). The amd64 build runs the tests of
# numbers and pictures (debian/rules); a cross build cannot run them and says
# so (nocheck). Each build's objects are checked for the hardening
# (packaging/check-hardening.sh).
# DEB_BUILD_OPTIONS=parallel=N comes from JOBS (default: every processor).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
release=false
if [[ ${1:-} == --release ]]; then
  release=true
  shift
fi
[[ $# -eq 1 ]] || { echo "usage: packaging/build-debs.sh [--release] DIR" >&2; exit 2; }
mkdir -p "$1"
dir=$(realpath "$1")
version=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
src=$dir/ondrivex-$version
export DEB_BUILD_OPTIONS="parallel=${JOBS:-$(nproc)}"

if $release; then
  rm -rf "$src"
  mkdir -p "$src"
  git -C "$top" archive --format=tar HEAD | tar -x -C "$src"
else
  mkdir -p "$src"
  # Extracting over the last copy keeps the times of files that did not change;
  # a file the tree no longer has goes from the copy too (not the builds' own).
  (cd "$top" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [[ -e $f ]] && printf '%s\0' "$f"; done) >"$dir/files"
  (cd "$top" && tar -c --null -T "$dir/files" -f -) | tar -x -C "$src"
  (cd "$src" && find . -path './obj-*' -prune -o -path ./debian -prune -o -type f -printf '%P\0' &&
    find debian -mindepth 1 -maxdepth 1 -type f ! -name files ! -name '*.substvars' ! -name '*.log' \
      ! -name debhelper-build-stamp -printf '%p\0' && find debian/source -type f -printf '%p\0') |
    sort -z | comm -z -23 - <(sort -z "$dir/files") | (cd "$src" && xargs -0 -r rm -f --)
fi
# The results of an earlier run are not taken for this one's.
rm -f "$dir"/ondrivex*_"$version"*.{deb,changes,buildinfo,dsc,tar.xz}

build() {  # ARCH DPKG-BUILDPACKAGE-ARGS...
  local arch=$1
  shift
  echo "== $arch: dpkg-buildpackage $*"
  # What dh made last time goes (its stamp would skip the build, and the
  # debug files of earlier builds would stay in the dbgsym package); the
  # object folders stay (dh_clean leaves them to dh_auto_clean).
  (cd "$src" && dh_clean)
  local options=$DEB_BUILD_OPTIONS
  # A cross build cannot run its tests (the project's suites run them under
  # qemu): neither built nor their build dependencies needed.
  if [[ $arch != "$(dpkg --print-architecture)" ]]; then
    options+=" nocheck"
    set -- "$@" --build-profiles="nocheck${profiles:+,$profiles}"
  fi
  (cd "$src" && DEB_BUILD_OPTIONS=$options dpkg-buildpackage --host-arch="$arch" -us -uc "$@" >"$dir/build-$arch.log" 2>&1) || {
    tail -40 "$dir/build-$arch.log" >&2
    echo "build-debs.sh: dpkg-buildpackage failed for $arch (the whole log: $dir/build-$arch.log)" >&2
    exit 1
  }
  bash "$here/check-hardening.sh" "$src/obj-$(dpkg-architecture -a "$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)" "$arch"
}
profiles=
if $release; then
  build amd64
  # Each with the window, against that architecture's own SDL2.
  for arch in arm64 armhf i386; do
    build "$arch" --build=any
    obj=$src/obj-$(dpkg-architecture -a "$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)
    grep -q "^SDL2_DIR:PATH=/usr/lib/$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)" \
      "$obj/CMakeCache.txt" || { echo "build-debs.sh: the $arch build found no $arch SDL2 (libsdl2-dev:$arch)" >&2; exit 1; }
  done
else
  build amd64 --build=binary --no-pre-clean
  profiles=pkg.ondrivex.nowindow
  build arm64 --build=any --no-pre-clean --no-check-builddeps
fi
ls "$dir"/*.deb
