#!/usr/bin/env bash
# The source package in a clean Debian 12 chroot, as Debian's build daemons
# build it: a fresh `mmdebstrap --variant=buildd bookworm` (from
# CHROOT_MIRROR, deb.debian.org by default; root and the network needed),
# the build dependencies from the archive, dpkg-buildpackage with its tests;
# then the autopkgtest (debian/tests) run on the package built there, in the
# same chroot (`autopkgtest ... -- null`); and on a minimal system
# (`--variant=minbase`), the packages apt installs with it, without and with
# Recommends. Not part of the suites: it fetches about 300 packages.
#   packaging/chroot-check.sh DSC OUT-DIR   (OUT-DIR: the logs and packages)
set -euo pipefail
[[ $# -eq 2 ]] || { echo "usage: packaging/chroot-check.sh DSC OUT-DIR" >&2; exit 2; }
dsc=$(realpath "$1")
mkdir -p "$2"
out=$(realpath "$2")
src_files=("$dsc" "$(dirname "$dsc")/$(sed -n 's/^ [0-9a-f]\{64\} [0-9]* //p' "$dsc" | sort -u | head -1)")
mirror=${CHROOT_MIRROR:-http://deb.debian.org/debian}
name=$(basename "$dsc")
sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi

# Each step notes its exit code; the logs come out whatever they say.
"${sudo[@]}" mmdebstrap --variant=buildd bookworm /dev/null "$mirror" \
  --customize-hook='mkdir -p "$1/build"' \
  --customize-hook="copy-in ${src_files[*]} /build" \
  --customize-hook="chroot \"\$1\" sh -c 'cd /build && { apt-get build-dep -y ./$name >build-dep.log 2>&1 &&
    dpkg-source -x $name src >/dev/null 2>&1 && cd src && dpkg-buildpackage -us -uc >../build.log 2>&1; }
    echo \$? >/build/build.rc'" \
  --customize-hook="chroot \"\$1\" sh -c 'cd /build && { apt-get install -y --no-install-recommends autopkgtest >/dev/null 2>&1 &&
    autopkgtest ./ondrivex_*.deb ./src -- null >autopkgtest.log 2>&1; }; echo \$? >/build/autopkgtest.rc'" \
  --customize-hook="sync-out /build $out" >"$out/mmdebstrap.log" 2>&1 ||
  { tail -n 20 "$out/mmdebstrap.log" >&2; echo "chroot-check.sh: mmdebstrap failed ($out)" >&2; exit 1; }
for step in build autopkgtest; do
  [[ $(cat "$out/$step.rc" 2>/dev/null) == 0 ]] ||
    { tail -n 30 "$out/$step.log" >&2; echo "chroot-check.sh: the $step failed (its log: $out/$step.log)" >&2; exit 1; }
done
grep -E "tests passed" "$out/build.log"
grep -E "^installed +PASS" "$out/autopkgtest.log"

deb=$(ls "$out"/ondrivex_*.deb | grep -v dbgsym | head -1)
"${sudo[@]}" mmdebstrap --variant=minbase bookworm /dev/null "$mirror" \
  --customize-hook="copy-in $deb /tmp" \
  --customize-hook="chroot \"\$1\" sh -c 'for r in true false; do
      echo \"Recommends \$r:\"
      apt-get -o APT::Install-Recommends=\$r install --assume-no /tmp/$(basename "$deb") 2>&1 |
        grep -E \"newly installed|^Need to get|^After this\" || true
    done' >\"\$1/tmp/count\"" \
  --customize-hook="copy-out /tmp/count $out" >>"$out/mmdebstrap.log" 2>&1
echo "on a minimal Debian 12 system (mmdebstrap --variant=minbase), apt installing the package:"
cat "$out/count"
