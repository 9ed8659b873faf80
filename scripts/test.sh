#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite, one after the
# other, each in its own build folder:
#   native    the normal build, every test (build/)
#   soft      the same with the software extended unit on x86 (build-soft/)
#   arm64     cross-built for 64-bit ARM, tests under qemu-user (build-arm64/)
#   armhf i386 ppc64el s390x mips64el
#             cross-built for each of these Debian architectures against a
#             sysroot of its libraries (scripts/cross-sysroot.sh, in
#             build-sysroot/ARCH), the tests of numbers and pictures alone
#             (ONDRIVEX_TESTS=numbers: ctest's label "numbers"), under
#             qemu-user (i386 on this processor, its x87 the machine's own),
#             and every output the same bytes as the native build's (build-ARCH/)
#   armel mipsel  the same for Debian 12's other two release architectures
#             (not in the default list, to keep CI short)
#   web       the browser page (build-web/): the WebAssembly unit tests under
#             node (build-wasm/), the page in headless Chromium against the
#             native pictures, and the frame's cost in both
#   sanitize  address and undefined-behaviour sanitizers, built with Clang (build-asan/)
#   fuzz      each libFuzzer target for a bounded time (build-fuzz/)
#   package   the Debian packages of the work tree, made as the release makes
#             them (packaging/build-debs.sh, in build-package/, only what
#             changed built again): lintian with no warning, the hardening,
#             installed into a throwaway root and removed, checked by
#             packaging/check-deb.sh, made again byte for byte
#   scripts/test.sh [SUITE...]   (default: all of them)
set -euo pipefail
cd "$(dirname "$0")/.."

suites=("$@")
cross=(armhf i386 ppc64el s390x mips64el)
if ((${#suites[@]} == 0)); then suites=(native soft arm64 "${cross[@]}" web sanitize fuzz package); fi
bash scripts/deps.sh --test
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
jobs=$(nproc)
arm64_flags=(-DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DONDRIVEX_WINDOW=OFF -DONDRIVEX_BENCH=OFF)
# A cross build's outputs are compared with the machine's own build's.
native_bin() {
  cmake -S . -B build -G Ninja >/dev/null
  cmake --build build --target ondrivex >/dev/null
}

run_suite() {  # DIR CMAKE-FLAGS...
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

for suite in "${suites[@]}"; do
  echo "== $suite"
  case "$suite" in
    native) run_suite build ;;
    soft) run_suite build-soft -DONDRIVEX_SOFT_EXT=ON -DONDRIVEX_BENCH=OFF ;;
    arm64)
      native_bin
      run_suite build-arm64 "${arm64_flags[@]}" -DONDRIVEX_NATIVE_BIN="$PWD/build/ondrivex" ;;
    armhf | i386 | ppc64el | s390x | mips64el | armel | mipsel)
      native_bin
      bash scripts/cross-sysroot.sh "$suite" "build-sysroot/$suite"
      run_suite "build-$suite" -DCMAKE_TOOLCHAIN_FILE=cmake/cross-sysroot.cmake -DONDRIVEX_CROSS_ARCH="$suite" -DONDRIVEX_WINDOW=OFF \
        -DONDRIVEX_BENCH=OFF -DONDRIVEX_TESTS=numbers -DONDRIVEX_NATIVE_BIN="$PWD/build/ondrivex" ;;
    web)
      cmake -S . -B build -G Ninja >/dev/null
      cmake --build build --target ondrivex
      bash scripts/web.sh build-web
      NODE_PATH=/usr/share/nodejs cmake --build build-wasm
      ctest --test-dir build-wasm --output-on-failure
      # axe-core, which the page test runs in the page (tests/web/package.json)
      [[ -f tests/web/node_modules/axe-core/axe.min.js ]] || npm ci --prefix tests/web --no-audit --no-fund
      /usr/bin/python3 tests/web_chromium.py build-web "$PWD/build/ondrivex"
      bash scripts/frame-cost.sh
      ;;
    sanitize)  # with Clang, so that both compilers build and pass every test
      run_suite build-asan -DCMAKE_CXX_COMPILER=clang++ -DONDRIVEX_SANITIZE=ON -DONDRIVEX_BENCH=OFF \
        -DCMAKE_BUILD_TYPE=Debug ;;
    fuzz) bash scripts/fuzz.sh "${FUZZ_SECONDS:-30}" ;;
    package)
      bash packaging/build-debs.sh build-package
      lintian --fail-on error,warning --display-info build-package/*.changes
      bash packaging/check-deb.sh build-package/ondrivex_*_amd64.deb build-package/ondrivex_*_arm64.deb
      # Made again from the same build, the packages are the same bytes (the
      # release checks two whole builds in different folders).
      rm -rf build-package/first && mkdir build-package/first && mv build-package/*.deb build-package/first/
      bash packaging/build-debs.sh build-package >/dev/null
      for deb in build-package/first/*.deb; do
        cmp "$deb" "build-package/${deb##*/}" || { echo "scripts/test.sh: ${deb##*/} differs when made again" >&2; exit 1; }
      done
      echo "the packages are the same bytes when made again"
      ;;
    *)
      echo "scripts/test.sh: unknown suite '$suite' (native, soft, arm64, ${cross[*]}, armel, mipsel, web, sanitize, fuzz, package)" >&2
      exit 2
      ;;
  esac
done
