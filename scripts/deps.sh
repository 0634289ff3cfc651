#!/usr/bin/env bash
# Installs the Debian packages Velorin needs, only those that are missing.
#   deps.sh build   the compiler, the libraries and the fonts: enough to build and run
#   deps.sh test    also what the tests use: Xvfb, xdotool, openbox, MinGW and Wine, and clang
#                   with its sanitizer and fuzzer libraries
set -euo pipefail

build_packages=(cmake ninja-build g++ pkg-config libx11-dev libxext-dev libxfixes-dev libfreetype-dev
    libfontconfig-dev fonts-dejavu-core fonts-liberation zlib1g-dev libgtest-dev libbenchmark-dev)
# The Wayland backend.
build_packages+=(libwayland-dev libxkbcommon-dev wayland-protocols)
test_packages=(xvfb xdotool openbox x11-utils coreutils util-linux g++-mingw-w64-i686 libz-mingw-w64-dev wine clang
    libclang-rt-dev llvm)
test_packages_i386=(wine32:i386)
# Several monitors: RandR to list them, xrandr for the tests to make them on Xvfb.
build_packages+=(libxrandr-dev)
test_packages+=(x11-xserver-utils)
# The hack under the real daemon, and the package and its checks.
test_packages+=(xscreensaver lintian mandoc desktop-file-utils libxml2-utils dpkg-dev file)
# Wayland: headless compositors, their input, screenshot and idle tools, and a fixed clock.
test_packages+=(sway weston grim swayidle wtype wayvnc wayland-utils faketime)

wanted=("${build_packages[@]}")
if [ "${1:-build}" = test ]; then
    wanted+=("${test_packages[@]}" "${test_packages_i386[@]}")
fi

missing=()
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "deps.sh: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
for package in "${missing[@]}"; do
    if [[ $package == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
        "${as_root[@]}" dpkg --add-architecture i386
    fi
done
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
