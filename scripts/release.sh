#!/usr/bin/env bash
# Builds the release of git's HEAD into dist/ (installs what is missing first):
#   ondrivex_VERSION.dsc, ondrivex_VERSION.tar.xz   the Debian source package
#                                  (native: the whole source, LICENSE in it)
#   ondrivex_VERSION_amd64.deb     the Debian package for x86-64
#   ondrivex_VERSION_arm64.deb     the same for 64-bit ARM, cross-built
#   ondrivex_VERSION_armhf.deb     32-bit ARM (armhf), cross-built
#   ondrivex_VERSION_i386.deb      32-bit x86, cross-built
#   ondrivex-dbgsym_VERSION_*.deb  their debug information
#   ondrivex_VERSION_*.changes, *.buildinfo   what was built, from what, with what
#   ondrivex-web-VERSION.zip       the browser page, for any static host
#   SHA256SUMS
# The packages are made by packaging/build-debs.sh (dpkg-buildpackage over
# debian/; the cross-built ones in a throwaway Debian 12 chroot, which needs
# root and the network, its downloads kept in CHROOT_CACHE, by default
# build-release/apt-cache, for the second build), twice, in two folders: the
# two builds' packages must be the same bytes. Then lintian, with no error
# or warning, and packaging/check-deb.sh (installed into a throwaway root and
# removed, its files validated, the other architectures' programs run under
# qemu, i386's on this processor, against the x86 one), and piuparts (the
# amd64 package installed, removed and purged in a fresh Debian 12 chroot
# made from PIUPARTS_MIRROR, deb.debian.org by default; it needs root, so
# sudo is used when not root). A work tree with changes is refused: the
# release is HEAD's, and says only its version. So is one whose packages
# give the placeholder address (@example.org: debian/control's Maintainer
# and debian/changelog's entry) until the project has one; UNPUBLISHED=1
# makes it anyway, to try the release on one's own machine.
#   scripts/release.sh             (JOBS=N: the builds' parallel jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --release
if [[ -n $(git status --porcelain) ]]; then
  git status --short >&2
  echo "release.sh: the work tree has changes (above): commit or remove them first; a release is HEAD's" >&2
  exit 1
fi
version=$(dpkg-parsechangelog -S Version)
[[ $version == "$(sed -n 's/^project(ondrivex VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)" ]] ||
  { echo "release.sh: debian/changelog's version $version is not CMakeLists.txt's" >&2; exit 1; }
for address in "$(sed -n 's/^Maintainer: //p' debian/control)" "$(dpkg-parsechangelog -S Maintainer)"; do
  if [[ $address == *@example.org* && ${UNPUBLISHED:-} != 1 ]]; then
    echo "release.sh: the packages' address is the placeholder $address (debian/control's Maintainer," \
      "debian/changelog's entry): set the project's own first, or UNPUBLISHED=1 for a release not to publish" >&2
    exit 1
  fi
done
rm -rf dist build-release
mkdir -p dist build-release
export CHROOT_CACHE=${CHROOT_CACHE:-$PWD/build-release/apt-cache}

bash packaging/build-debs.sh --release build-release/one
echo "== again, in another folder"
bash packaging/build-debs.sh --release build-release/two >/dev/null
for deb in build-release/one/*.deb; do
  cmp "$deb" "build-release/two/${deb##*/}" ||
    { echo "release.sh: ${deb##*/} is not the same when built again" >&2; exit 1; }
done
echo "the two builds' packages are the same bytes: $(cd build-release/one && echo *.deb)"

echo "== lintian"
lintian --fail-on error,warning --display-info build-release/one/*.changes
echo "== check-deb.sh"
bash packaging/check-deb.sh "build-release/one/ondrivex_${version}_amd64.deb" \
  "build-release/one/ondrivex_${version}_arm64.deb" "build-release/one/ondrivex_${version}_armhf.deb" \
  "build-release/one/ondrivex_${version}_i386.deb"

echo "== piuparts"
sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
"${sudo[@]}" piuparts -d bookworm -m "${PIUPARTS_MIRROR:-http://deb.debian.org/debian}" \
  "build-release/one/ondrivex_${version}_amd64.deb" >build-release/piuparts.log 2>&1 ||
  { tail -n 30 build-release/piuparts.log >&2; echo "release.sh: piuparts failed (build-release/piuparts.log)" >&2; exit 1; }
echo "piuparts: installed, removed and purged cleanly"

echo "== source"
# The source package unpacks to git's HEAD, licence and all (dpkg-source
# leaves out git's own files, .gitignore).
dpkg-source -x "build-release/one/ondrivex_$version.dsc" build-release/unpacked 2>&1 >/dev/null |
  grep -v "extracting unsigned source package" >&2 || true
mkdir build-release/head
git archive --format=tar HEAD | tar -x -C build-release/head
diff -r -x '.git*' build-release/head build-release/unpacked >&2 ||
  { echo "release.sh: the source package is not HEAD's tree" >&2; exit 1; }
[[ -s build-release/unpacked/LICENSE ]] || { echo "release.sh: no LICENSE in the source package" >&2; exit 1; }
echo "the source package is HEAD's tree"

echo "== web"
bash scripts/web.sh "build-release/web/ondrivex-web-$version"
# From any sub-path of any host: the page names its files relative to itself.
if grep -nE '(src|href)="/|url\(/' "build-release/web/ondrivex-web-$version/index.html"; then
  echo "release.sh: the page names a file by an absolute path" >&2
  exit 1
fi
[[ -s build-release/web/ondrivex-web-$version/LICENSE ]] || { echo "release.sh: no LICENSE in the page" >&2; exit 1; }
(cd build-release/web && TZ=UTC find "ondrivex-web-$version" -exec touch -h -d "@$(dpkg-parsechangelog -l ../../debian/changelog -S Timestamp)" {} + &&
  find "ondrivex-web-$version" | LC_ALL=C sort | zip -qX -@ "../../dist/ondrivex-web-$version.zip")

cp build-release/one/*.{dsc,tar.xz,deb,changes,buildinfo} dist/
echo "== dist/"
(cd dist && ls -l && sha256sum -- * >SHA256SUMS)
