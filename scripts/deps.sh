#!/usr/bin/env bash
# Installs the Debian packages the build needs (and, with --test, those the
# tests need too), only where they are missing. Uses sudo when not root.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config libpng-dev libsdl2-dev)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(libgtest-dev libbenchmark-dev tmux xvfb xdotool x11-apps x11-xserver-utils openbox imagemagick valgrind time
             clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then exit 0; fi

echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
