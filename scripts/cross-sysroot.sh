#!/usr/bin/env bash
# Unpacks the libraries a cross build needs for one Debian architecture into
# a folder of its own, beside the cross compiler's C and C++ runtimes
# (/usr/TRIPLET): the packages come from the machine's Debian sources through
# an apt state of the folder's own (`apt-get download`, `dpkg -x`), so
# nothing is installed into the machine's dpkg and the versions need not
# match the machine's libc6.
#   scripts/cross-sysroot.sh ARCH DIR   (DIR/root is the sysroot; done once:
#                                        DIR/root/.done marks it whole)
set -euo pipefail
[[ $# -eq 2 ]] || { echo "usage: scripts/cross-sysroot.sh ARCH DIR" >&2; exit 2; }
arch=$1
mkdir -p "$2"
dir=$(realpath "$2")
root=$dir/root
[[ -f $root/.done ]] && exit 0

# What the build and its tests link, and the window's headers (SDL2 is
# opened at run time; its -dev package's own dependencies are not needed).
packages=(libpng-dev libpng16-16 zlib1g-dev zlib1g libgif-dev libgif7 libgtest-dev
          libncurses-dev libncurses6 libncursesw6 libtinfo6 libsdl2-dev)

state=$dir/apt
mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$dir/debs"
: >"$state/status"
apt_opts=(-o "APT::Architecture=$arch" -o "APT::Architectures::=$arch"
          -o "Dir::State::Lists=$state/lists" -o "Dir::State::status=$state/status"
          -o "Dir::Cache=$state/cache" -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root" -qq)
apt-get "${apt_opts[@]}" update
rm -rf "$root" && mkdir -p "$root"
(cd "$dir/debs" && rm -f ./*.deb && apt-get "${apt_opts[@]}" download "${packages[@]/%/:$arch}")
for deb in "$dir"/debs/*.deb; do dpkg -x "$deb" "$root"; done
# Links to absolute paths (libz.so -> /lib/...) point into the sysroot.
find "$root" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
  ln -sfn "$root$(readlink "$link")" "$link"
done
touch "$root/.done"
echo "cross-sysroot.sh: $arch in $root ($(ls "$dir"/debs | wc -l) packages)"
