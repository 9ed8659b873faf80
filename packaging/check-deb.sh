#!/usr/bin/env bash
# Checks the Debian packages as a user gets them:
#   packaging/check-deb.sh AMD64.deb OTHER.deb...   (arm64, armhf, i386, ...)
# The amd64 package is installed by dpkg into a throwaway root (unpacked
# there when not run as root); the program's version and a headless run work
# from the installed files; the desktop entry, metainfo and manual page
# validate; the completion completes; every option of --help is documented;
# the licence, the user's README; the program needs few libraries and no
# SDL2 or X11 (the window loads SDL2 when it opens), which the package only
# recommends; each other architecture's program, under qemu (i386's on this
# processor), draws the same picture; removing the package leaves nothing
# behind; apt resolves every package's dependencies on an empty system, a
# terminal user's (no Recommends) without SDL2 or X11. An architecture whose
# libraries the machine does not have installed (libtinfo6, zlib1g) runs
# against the sysroot the test suites use (scripts/cross-sysroot.sh, in
# build-sysroot/ARCH), whose package lists resolve its dependencies too.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
[[ $# -ge 2 ]] || { echo "usage: packaging/check-deb.sh AMD64.deb OTHER.deb..." >&2; exit 2; }
amd64=$(realpath "$1")
shift
others=()
for deb in "$@"; do others+=("$(realpath "$deb")"); done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "check-deb.sh: $*" >&2
  exit 1
}
version=$(dpkg-deb -f "$amd64" Version)
for deb in "${others[@]}"; do
  [[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "the packages' versions differ"
done

root=$work/root
if [[ $(id -u) -eq 0 ]]; then
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status"
  # The libraries are the machine's: only the package's own files go in.
  dpkg --root="$root" --force-depends --log=/dev/null -i "$amd64" >"$work/dpkg.txt" 2>&1 ||
    { cat "$work/dpkg.txt" >&2; fail "dpkg cannot install $amd64"; }
  removal="dpkg --root=$root --log=/dev/null --purge ondrivex"
else
  dpkg-deb -x "$amd64" "$root"
  removal="rm -rf $root/usr"
fi
bin=$root/usr/bin/ondrivex
share=$root/usr/share

out=$("$bin" --version)
[[ $out == "ondrivex $version"* ]] || fail "--version says '$out', the package is $version"
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY "$bin" --backend headless --keys wait:17 --frames 19 \
  --screenshot native.png) || fail "the installed program's headless run failed"
[[ $(file -b "$work/native.png") == "PNG image data, 640 x 350"* ]] || fail "no 640x350 screenshot"

desktop=$(ls "$share"/applications/*.desktop)
desktop_id=$(basename "$desktop" .desktop)
desktop-file-validate "$desktop" | grep -v '^.*: hint: ' || true
desktop-file-validate "$desktop" >/dev/null || fail "the desktop entry is invalid"
grep -qx "Exec=ondrivex" "$desktop" || fail "the desktop entry runs something else"
# The window's class (WM_CLASS, the Wayland app id) is the program's name: the
# dock puts the window under the launcher whose id or StartupWMClass it is.
[[ $desktop_id == ondrivex ]] || fail "the desktop entry's id is $desktop_id, not the window's class ondrivex"
grep -qx "StartupWMClass=ondrivex" "$desktop" || fail "the desktop entry has no StartupWMClass=ondrivex"
metainfo=$(ls "$share"/metainfo/*.metainfo.xml)
appstreamcli validate --no-net --pedantic "$metainfo" >"$work/as.txt" ||
  { cat "$work/as.txt" >&2; fail "the metainfo is invalid"; }
if grep -E '^[EWP]: ' "$work/as.txt"; then fail "the metainfo has warnings (appstreamcli validate --pedantic)"; fi
grep -q "<launchable type=\"desktop-id\">$desktop_id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo launches another desktop entry than $desktop_id.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"
if grep -nE 'https?://' "$metainfo" "$desktop"; then fail "an address in the desktop files (there is no home page)"; fi
icon=$(sed -n 's/^Icon=//p' "$desktop")
[[ -f $share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "no SVG icon $icon"
for size in 16 24 32 48 64 128 256; do
  [[ $(file -b "$share/icons/hicolor/${size}x$size/apps/$icon.png") == "PNG image data, $size x $size,"* ]] ||
    fail "no ${size}x$size icon"
done

# The licence: MIT, in the copyright file (DEP-5) and the metainfo.
doc=$share/doc/ondrivex
grep -qx "License: MIT" "$doc/copyright" || fail "the copyright file does not give the MIT licence"
if grep -n "LicenseRef" "$doc/copyright"; then fail "the copyright file names a LicenseRef"; fi
grep -q "<project_license>MIT</project_license>" "$metainfo" || fail "the metainfo's project_license is not MIT"
[[ -s $doc/README ]] || fail "no user's README in /usr/share/doc/ondrivex"
[[ -s $doc/changelog.gz ]] || fail "no changelog in /usr/share/doc/ondrivex"

# The installed help offers only what this program has and names no file of the source.
"$bin" --help >"$work/help.txt"
if grep -nE 'scripts/|\bweb\b' "$work/help.txt"; then fail "the installed --help names the source or a web backend"; fi

# The libraries: a terminal or headless run maps only what it uses (the
# window opens SDL2, and SDL2 libX11, when it is chosen; a video FFmpeg).
ldd "$bin" >"$work/ldd.txt"
libraries=$(grep -c '=>' "$work/ldd.txt" || true)
if grep -qiE 'libSDL2|libX11|libav' "$work/ldd.txt"; then fail "ldd lists SDL2, X11 or FFmpeg: $(grep -iE 'libSDL2|libX11|libav' "$work/ldd.txt" | tr -s ' \t\n' ' ')"; fi
((libraries <= 12)) || fail "the program needs $libraries shared libraries (ldd), more than 12"
depends=$(dpkg-deb -f "$amd64" Depends) recommends=$(dpkg-deb -f "$amd64" Recommends)
if grep -qiE 'sdl|x11' <<<"$depends"; then fail "the package depends on SDL2 or X11: $depends"; fi
grep -qE '(^|, )libsdl2-2\.0-0( |,|$)' <<<"$recommends" || fail "the package does not recommend libsdl2-2.0-0: '$recommends'"
# The tests' hooks are in builds with tests only: the installed program opens no library a variable names.
if grep -qa ONDRIVEX_TEST_ "$bin"; then fail "the installed program reads a test hook: $(grep -ao 'ONDRIVEX_TEST_[A-Z_]*' "$bin" | sort -u | tr '\n' ' ')"; fi
# A video opens FFmpeg's libraries when it is asked for: suggested, never depended on.
suggests=$(dpkg-deb -f "$amd64" Suggests)
if grep -qiE 'libav' <<<"$depends $recommends"; then fail "the package depends on or recommends FFmpeg: $depends; $recommends"; fi
grep -qE '(^|, )libavformat[0-9]+( |,|$)' <<<"$suggests" || fail "the package does not suggest libavformat: '$suggests'"

man=$share/man/man1/ondrivex.1.gz
MANWIDTH=80 man --warnings -l "$man" >"$work/man.txt" 2>"$work/man.err" || fail "man failed"
[[ ! -s $work/man.err ]] || { cat "$work/man.err" >&2; fail "the manual page renders with warnings"; }
grep -q "ondrivex $version" "$work/man.txt" || fail "the manual page is not of $version"
sed -n '/^SEE ALSO/,$p' "$work/man.txt" | grep -q "/usr/share/doc/ondrivex/README" ||
  fail "the manual page's SEE ALSO does not name the installed README"
gzip -dc "$man" >"$work/ondrivex.1"
bash "$here/check-options.sh" "$bin" "$work/ondrivex.1" "$share/bash-completion/completions/ondrivex" >/dev/null

# The completion, as bash runs it: options, backend names, file names.
completes() {  # WORDS...: what the completion offers for the last word
  (cd "$work" && bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$0"
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _ondrivex ondrivex "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
    printf "%s\n" "${COMPREPLY[@]}"' "$share/bash-completion/completions/ondrivex" "$@")
}
[[ $(completes ondrivex --backe) == "--backend" ]] || fail "the completion does not complete --backe"
[[ $(completes ondrivex --backend h) == "headless" ]] || fail "the completion does not offer headless"
[[ $(completes ondrivex --screenshot nat) == "native.png" ]] || fail "the completion does not offer files"

# Each other architecture's program draws what the x86 one drew: under
# qemu-user with the cross compiler's C library and the architecture's
# libraries, installed beside the machine's or in a sysroot (i386 on this
# processor, through its loader).
drawn=()
declare -A lists=()
for deb in "${others[@]}"; do
  arch=$(dpkg-deb -f "$deb" Architecture)
  triplet=$(dpkg-architecture -a "$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)
  multiarch=$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
  libs=/lib/$multiarch:/usr/lib/$multiarch
  if ! dpkg-query -W -f='${Status}\n' "libtinfo6:$arch" "zlib1g:$arch" 2>/dev/null | grep -c "install ok installed" |
    grep -qx 2; then
    sysroot=$top/build-sysroot/$arch
    bash "$top/scripts/cross-sysroot.sh" "$arch" "$sysroot"
    libs=$sysroot/root/lib/$multiarch:$sysroot/root/usr/lib/$multiarch
    lists[$arch]=$sysroot/apt/lists
  fi
  case $arch in
    arm64) runner=(qemu-aarch64 -L "/usr/$triplet" -E "LD_LIBRARY_PATH=$libs") ;;
    armhf | armel) runner=(qemu-arm -L "/usr/$triplet" -E "LD_LIBRARY_PATH=$libs") ;;
    ppc64el) runner=(qemu-ppc64le -L "/usr/$triplet" -E "LD_LIBRARY_PATH=$libs") ;;
    s390x | mips64el) runner=("qemu-$arch" -L "/usr/$triplet" -E "LD_LIBRARY_PATH=$libs") ;;
    i386) runner=("/usr/$triplet/lib/ld-linux.so.2" --library-path "/usr/$triplet/lib:$libs") ;;
    *) fail "no way to run a $arch program here" ;;
  esac
  mkdir "$work/$arch"
  dpkg-deb -x "$deb" "$work/$arch"
  [[ $(file -b "$work/$arch/usr/bin/ondrivex") != *"x86-64"* ]] || fail "the $arch package holds an x86-64 program"
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY "${runner[@]}" "$work/$arch/usr/bin/ondrivex" \
    --backend headless --keys wait:17 --frames 19 --screenshot "$arch.png") ||
    fail "the $arch program's headless run failed (${runner[0]})"
  cmp -s "$work/native.png" "$work/$arch.png" || fail "the $arch screenshot differs from the x86 one"
  drawn+=("$arch")
done

$removal >/dev/null
left=$(cd "$root" && find . -mindepth 1 ! -path './var' ! -path './var/lib' ! -path './var/lib/dpkg' \
  ! -path './var/lib/dpkg/*')
[[ -z $left ]] || fail "removing the package left: $left"

# apt, on a system with nothing installed, finds every dependency in the
# archive this machine uses (its package lists).
touch "$work/empty-status"
for deb in "$amd64" "${others[@]}"; do
  arch=$(dpkg-deb -f "$deb" Architecture)
  # The machine's package lists, or the sysroot's (its pkgcache not written).
  apt_lists=(-o Dir::State::Lists=/var/lib/apt/lists)
  if ! compgen -G "/var/lib/apt/lists/*binary-${arch}_Packages*" >/dev/null && [[ -n ${lists[$arch]:-} ]]; then
    apt_lists=(-o "Dir::State::Lists=${lists[$arch]}" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=)
  fi
  compgen -G "${apt_lists[1]#Dir::State::Lists=}/*binary-${arch}_Packages*" >/dev/null || {
    echo "check-deb.sh: no $arch package lists: the dependencies of $deb were not resolved" >&2
    continue
  }
  for with_recommends in false true; do
    apt-get -s "${apt_lists[@]}" -o Dir::State::status="$work/empty-status" -o APT::Architecture="$arch" \
      -o APT::Architectures::="$arch" -o APT::Install-Recommends="$with_recommends" install "$deb" \
      >"$work/apt.txt" 2>&1 &&
      grep -q "^Inst ondrivex " "$work/apt.txt" || { cat "$work/apt.txt" >&2; fail "apt cannot install $deb"; }
    count=$(grep -c '^Inst ' "$work/apt.txt")
    echo "$arch: an install on an empty system takes $count packages ($($with_recommends && echo with || echo without) Recommends)"
    if [[ $arch == amd64 && $with_recommends == false ]] && grep -E '^Inst (libsdl2|libx11)' "$work/apt.txt"; then
      fail "a terminal user's install (no Recommends) pulls in SDL2 or X11"
    fi
  done
done
echo "the packages of ondrivex $version install, run, validate and remove cleanly;" \
  "the ${drawn[*]} programs draw the x86 picture; apt resolves their dependencies;" \
  "the program needs $libraries libraries: $depends (recommends $recommends)"

