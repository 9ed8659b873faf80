#!/usr/bin/env bash
# Makes the Debian package from a configured and built CMake folder:
#   packaging/make-deb.sh BUILD-DIR ARCH OUT-DIR     (ARCH: amd64, arm64)
# writes OUT-DIR/ondrivex_VERSION_ARCH.deb. The files are those of
# `cmake --install` under /usr, stripped; the dependencies are dpkg-shlibdeps'.
set -euo pipefail
build=$(realpath "$1") arch=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
homepage=$(sed -n 's/^ONDRIVEX_HOMEPAGE:STRING=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || { echo "make-deb.sh: $build is not a configured build" >&2; exit 1; }
gnu=$(dpkg-architecture -a "$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
umask 022
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr --strip >/dev/null
"$gnu-strip" --remove-section=.comment --remove-section=.note "$root/usr/bin/ondrivex"
# Manual pages and changelogs are compressed in a package; the copyright beside them.
gzip -9n "$root"/usr/share/man/man1/ondrivex.1
doc=$root/usr/share/doc/ondrivex
mkdir -p "$doc"
install -m 644 "$here/copyright" "$doc/copyright"
gzip -9nc "$here/changelog" >"$doc/changelog.gz"

# The libraries the binary needs, as package names and versions.
mkdir -p "$work/debian"
printf 'Source: ondrivex\n\nPackage: ondrivex\nArchitecture: any\n' >"$work/debian/control"
depends=$(cd "$work" && DEB_HOST_ARCH=$arch DEB_HOST_GNU_TYPE=$gnu \
  dpkg-shlibdeps -O -e"$root/usr/bin/ondrivex" 2>"$work/shlibdeps.err" | sed -n 's/^shlibs:Depends=//p') || {
  cat "$work/shlibdeps.err" >&2
  exit 1
}
grep -v "^dpkg-shlibdeps: warning: binaries to analyze should already be installed" "$work/shlibdeps.err" >&2 || true
[[ -n $depends ]] || { echo "make-deb.sh: no dependencies found for $arch" >&2; exit 1; }

mkdir -p "$root/DEBIAN"
(cd "$root" && find usr -type f -printf '%P\n' | sort | sed 's|^|usr/|' | xargs md5sum) >"$root/DEBIAN/md5sums"
cat >"$root/DEBIAN/control" <<CONTROL
Package: ondrivex
Version: $version
Architecture: $arch
Maintainer: $(sed -n 's/^ -- \(.*>\)  .*/\1/p' "$here/changelog" | head -1)
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends
Section: science
Priority: optional
Homepage: $homepage
Description: oscilloscope in X-Y mode
 Two sine channels of one sweep angle deflect a green trace on the scope's
 graticule; the vertical channel leads by a phase that drifts every frame,
 and the ellipse keeps turning. The keys are the front panel: the gains,
 the frequency, the sweep step and the phase drift.
 .
 It runs in a window, in a plain terminal, or headless for scripts. A
 session can be logged as it is played and replayed exactly, or recorded as
 an animated GIF.
CONTROL
find "$root" -type d -exec chmod 755 {} +
mkdir -p "$out"
deb=$out/ondrivex_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
