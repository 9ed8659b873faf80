#!/usr/bin/env bash
# Builds the Debian packages the one way they are made: debian/rules (debhelper
# and CMake) through dpkg-buildpackage, for amd64 and, cross-built, arm64
# (and for the release armhf and i386 too).
#   packaging/build-debs.sh --release DIR   git's HEAD, from scratch: the source
#                                           package too, every build dependency
#                                           checked; the cross-built packages
#                                           in a throwaway Debian 12 chroot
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
# A release's cross builds (arm64, armhf, i386) run in a fresh `mmdebstrap
# --variant=buildd bookworm` chroot with those architectures added to its
# dpkg, Debian's cross toolchains and each architecture's build dependencies
# (apt-get build-dep -a ARCH: SDL2, FFmpeg...): multiarch packages must be
# the same version as the machine's own, and the machine's are left as they
# are. It needs root and the network (CHROOT_MIRROR, deb.debian.org by
# default); the packages it downloads are kept in CHROOT_CACHE (default:
# DIR/apt-cache) for the next chroot.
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
# A release's cross builds, in a chroot of their own (see above).
build_in_chroot() {  # ARCH...
  local chroot=$dir/chroot cache=${CHROOT_CACHE:-$dir/apt-cache} arch obj
  local mirror=${CHROOT_MIRROR:-http://deb.debian.org/debian}
  local security=${CHROOT_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
  rm -rf "$chroot"
  mkdir -p "$chroot/out" "$cache"
  cache=$(realpath "$cache")
  git -C "$top" archive --format=tar --prefix="ondrivex-$version/" HEAD >"$chroot/source.tar"
  # Each step's exit code is noted, so that the logs and the downloaded
  # packages come out whatever it says.
  cat >"$chroot/build.sh" <<END
cd /build && tar -xf source.tar && cd ondrivex-$version || exit 1
for arch in $*; do
  echo "== \$arch: dpkg-buildpackage --build=any (in the chroot)"
  apt-get build-dep -y -a "\$arch" -P nocheck ./ >../build-dep-\$arch.log 2>&1 ||
    { echo "apt-get build-dep -a \$arch failed (build-dep-\$arch.log)"; exit 1; }
  DEB_BUILD_OPTIONS="$DEB_BUILD_OPTIONS nocheck" dpkg-buildpackage --host-arch="\$arch" -us -uc --build=any \\
    --build-profiles=nocheck >../build-\$arch.log 2>&1 || { echo "dpkg-buildpackage -a \$arch failed (build-\$arch.log)"; exit 1; }
done
END
  local archs=amd64 includes=()
  for arch; do
    archs+=,$arch
    includes+=("--include=crossbuild-essential-$arch")
  done
  echo "== $*: in a Debian 12 chroot (mmdebstrap --variant=buildd)"
  # apt's downloads stay in the chroot's cache, which comes from and goes
  # back to CHROOT_CACHE.
  mmdebstrap --variant=buildd --architectures="$archs" "${includes[@]}" --skip=essential/unlink \
    --setup-hook='mkdir -p "$1/var/cache/apt/archives"' \
    --setup-hook="sync-in $cache /var/cache/apt/archives" \
    --customize-hook='mkdir -p "$1/build"' \
    --customize-hook="copy-in $chroot/source.tar $chroot/build.sh /build" \
    --customize-hook='chroot "$1" sh -c "sh /build/build.sh >/build/build.out 2>&1; echo \$? >/build/build.rc"' \
    --customize-hook="sync-out /var/cache/apt/archives $cache" \
    --customize-hook="sync-out /build $chroot/out" \
    bookworm /dev/null "deb $mirror bookworm main" "deb $mirror bookworm-updates main" \
    "deb $security bookworm-security main" >"$chroot/mmdebstrap.log" 2>&1 ||
    { tail -n 20 "$chroot/mmdebstrap.log" >&2; echo "build-debs.sh: mmdebstrap failed ($chroot/mmdebstrap.log)" >&2; exit 1; }
  cat "$chroot/out/build.out"
  for arch; do
    cp -f "$chroot/out/build-$arch.log" "$dir/" 2>/dev/null || true
  done
  [[ $(cat "$chroot/out/build.rc") == 0 ]] || {
    tail -n 40 "$(ls -t "$chroot"/out/build-*.log | head -1)" >&2
    echo "build-debs.sh: the chroot's build failed (its logs: $chroot/out)" >&2
    exit 1
  }
  mv "$chroot"/out/ondrivex*_"$version"_*.{deb,changes,buildinfo} "$dir/"
  for arch; do
    obj=$chroot/out/ondrivex-$version/obj-$(dpkg-architecture -a "$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)
    bash "$here/check-hardening.sh" "$obj" "$arch"
    # Each with the window, against that architecture's own SDL2.
    grep -q "^SDL2_DIR:PATH=/usr/lib/$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)" \
      "$obj/CMakeCache.txt" || { echo "build-debs.sh: the $arch build found no $arch SDL2 (libsdl2-dev:$arch)" >&2; exit 1; }
  done
}
profiles=
if $release; then
  build amd64
  build_in_chroot arm64 armhf i386
else
  build amd64 --build=binary --no-pre-clean
  profiles=pkg.ondrivex.nowindow
  build arm64 --build=any --no-pre-clean --no-check-builddeps
fi
ls "$dir"/*.deb
