#!/usr/bin/env bash
# Builds the release into dist/ (installs what is missing first):
#   ondrivex_VERSION_amd64.deb   the Debian package for x86-64
#   ondrivex_VERSION_arm64.deb   the same for 64-bit ARM, cross-built
#   ondrivex-VERSION.tar.gz      the source, from git's HEAD
#   ondrivex-web-VERSION.zip     the browser page, for any static host
# Each package is built with Debian's build flags, checked by lintian and
# packaging/check-deb.sh (installed into a throwaway root and removed, its
# files validated, the ARM binary run under qemu against the x86 one); the
# tarball is built on its own, outside git.
#   scripts/release.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --release
version=$(sed -n 's/^project(ondrivex VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[[ -n $version ]] || { echo "release.sh: no version in CMakeLists.txt" >&2; exit 1; }
if [[ -n $(git status --porcelain) ]]; then
  echo "release.sh: warning: the work tree has uncommitted changes; the tarball is HEAD's" >&2
fi
jobs=${JOBS:-$(nproc)}
rm -rf dist
mkdir -p dist

build() {  # ARCH CMAKE-ARGS...: a build for the package, with Debian's flags
  local arch=$1
  shift
  local flags=(DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_HOST_ARCH="$arch")
  local dir=build-release/$arch
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF -DONDRIVEX_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$(env "${flags[@]}" dpkg-buildflags --get CPPFLAGS) $(env "${flags[@]}" dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(env "${flags[@]}" dpkg-buildflags --get LDFLAGS)" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  bash packaging/make-deb.sh "$dir" "$arch" dist
}
echo "== amd64"
build amd64
echo "== arm64"
build arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
grep -q '^SDL2_DIR:PATH=/usr/lib/aarch64-linux-gnu' build-release/arm64/CMakeCache.txt ||
  { echo "release.sh: the arm64 build found no arm64 SDL2 (libsdl2-dev:arm64)" >&2; exit 1; }
for deb in dist/*.deb; do lintian --fail-on error "$deb"; done
bash packaging/check-deb.sh "dist/ondrivex_${version}_amd64.deb" "dist/ondrivex_${version}_arm64.deb"

echo "== source"
git archive --format=tar.gz --prefix="ondrivex-$version/" -o "dist/ondrivex-$version.tar.gz" HEAD
src=$(mktemp -d)
trap 'rm -rf "$src"' EXIT
tar -xzf "dist/ondrivex-$version.tar.gz" -C "$src"
cmake -S "$src/ondrivex-$version" -B "$src/build" -G Ninja -DBUILD_TESTING=OFF -DONDRIVEX_BENCH=OFF >/dev/null
cmake --build "$src/build" -j "$jobs" --target ondrivex >/dev/null
[[ $("$src/build/ondrivex" --version) == "ondrivex $version" ]] ||
  { echo "release.sh: the tarball's build says '$("$src/build/ondrivex" --version)'" >&2; exit 1; }
echo "the tarball builds: $("$src/build/ondrivex" --version)"

echo "== web"
rm -rf build-release/web
bash scripts/web.sh "build-release/web/ondrivex-web-$version"
# From any sub-path of any host: the page names its files relative to itself.
if grep -nE '(src|href)="/|url\(/' "build-release/web/ondrivex-web-$version/index.html"; then
  echo "release.sh: the page names a file by an absolute path" >&2
  exit 1
fi
(cd build-release/web && zip -qrX "../../dist/ondrivex-web-$version.zip" "ondrivex-web-$version")

echo "== dist/"
(cd dist && ls -l && sha256sum -- * >SHA256SUMS)
