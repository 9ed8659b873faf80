#!/usr/bin/env bash
# Installs the Debian packages the build needs, only where they are missing.
# Uses sudo when not root.
#   scripts/deps.sh          what building and running the scope needs (with
#                            SDL2's and FFmpeg's headers, for the window and videos)
#   scripts/deps.sh --web    what building the browser page needs (emscripten,
#                            terser), and its tests (chromium, python3-websocket)
#   scripts/deps.sh --test   and what every test needs: GoogleTest, ffmpeg
#                            (its libraries, ffprobe and ffmpeg), the
#                            terminal and desktop tools (tmux, GNU screen,
#                            xterm with a braille font, mlterm, kitty with
#                            Mesa's software renderer, the terminfo entries
#                            of kitty and foot), clang for the fuzzers,
#                            the 64-bit ARM cross compiler with qemu-user,
#                            the cross compilers of armhf, i386, ppc64el,
#                            s390x, mips64el, armel and mipsel, and
#                            the page's, and the packaging's tools
#   scripts/deps.sh --release what scripts/release.sh needs: mmdebstrap
#                            (the cross builds of arm64, armhf and i386 run
#                            in a Debian 12 chroot of their own, with their
#                            SDL2), the cross compilers' C libraries and
#                            qemu-user that run their programs, emscripten
#                            and terser, the packaging tools, piuparts
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config libpng-dev libgif-dev libsdl2-dev libncurses-dev
          libavformat-dev libavcodec-dev libavutil-dev)
web=(emscripten node-terser chromium python3-websocket imagemagick)
# Making and checking the packages.
# (dpkg-shlibdeps finds the arm64 package's dependencies in the arm64
# libraries installed as packages: libstdc++6:arm64, beside the cross
# compiler's own copy.)
packaging=(git dpkg-dev debhelper lintian desktop-file-utils appstream librsvg2-bin man-db bash-completion zip file)
# The further architectures' cross compilers (their libraries come from a
# sysroot: scripts/cross-sysroot.sh).
cross=(g++-arm-linux-gnueabihf g++-i686-linux-gnu g++-powerpc64le-linux-gnu g++-s390x-linux-gnu
       g++-mips64el-linux-gnuabi64 g++-arm-linux-gnueabi g++-mipsel-linux-gnu)
# The architectures added to dpkg for their libraries: arm64 for the tests'
# cross build.
foreign=()
if [[ "${1:-}" == "--web" ]]; then
  packages+=("${web[@]}")
elif [[ "${1:-}" == "--test" ]]; then
  packages+=(libgtest-dev libbenchmark-dev ffmpeg tmux screen xterm mlterm kitty kitty-terminfo foot-terminfo libgl1-mesa-dri fonts-dejavu-core xvfb xdotool x11-apps x11-xserver-utils openbox imagemagick valgrind time
             clang libclang-rt-14-dev
             g++-aarch64-linux-gnu qemu-user libpng-dev:arm64 libgif-dev:arm64 libgtest-dev:arm64
             libncurses-dev:arm64 libstdc++6:arm64 "${cross[@]}" "${web[@]}" "${packaging[@]}")
  foreign=(arm64)
elif [[ "${1:-}" == "--release" ]]; then
  # (The cross-built packages' build dependencies are installed in their
  # chroot, not here: packaging/build-debs.sh.)
  packages+=(mmdebstrap g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu qemu-user
             emscripten node-terser piuparts debootstrap "${packaging[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then exit 0; fi

echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
for arch in "${foreign[@]}"; do
  dpkg --print-foreign-architectures | grep -qx "$arch" || "${sudo[@]}" dpkg --add-architecture "$arch"
done
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
