#!/usr/bin/env bash
# Installs the Debian packages Velorin needs, only those that are missing.
#   deps.sh build   the compiler, the libraries and the fonts: enough to build and run
#   deps.sh test    also what the tests use: Xvfb, xdotool, openbox, MinGW and Wine, and clang
#                   with its sanitizer and fuzzer libraries
#   deps.sh web     enough to build the web page (scripts/web.sh): CMake, Ninja, emscripten
#   deps.sh package also what scripts/package.sh uses to make the Debian package and check it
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
# The arm64 cross build and its runs under qemu-user (scripts/arm64.sh); the arm64 libraries are
# Multi-Arch: same, beside the host's. The emulated programs load the arm64 C++ runtime from
# there too: the cross compiler's own copy is not where the loader looks.
test_packages+=(g++-aarch64-linux-gnu qemu-user)
test_packages_arm64=(libx11-dev:arm64 libxext-dev:arm64 libxfixes-dev:arm64 libfreetype-dev:arm64
    libfontconfig-dev:arm64 zlib1g-dev:arm64 libgtest-dev:arm64 libxrandr-dev:arm64
    libwayland-dev:arm64 libxkbcommon-dev:arm64 libstdc++6:arm64)
# The web page, and its tests in a headless browser driven through the DevTools protocol.
web_packages=(emscripten)
test_packages+=("${web_packages[@]}" chromium python3-websocket)
# The icon's SVG rendered, to hold it to the PNGs.
test_packages+=(librsvg2-bin)
# Wayland: headless compositors, their input, screenshot and idle tools, and a fixed clock.
test_packages+=(sway weston grim swayidle wtype wayvnc wayland-utils faketime)

wanted=("${build_packages[@]}")
if [ "${1:-build}" = web ]; then
    wanted=(cmake ninja-build "${web_packages[@]}")
fi
if [ "${1:-build}" = test ]; then
    wanted+=("${test_packages[@]}" "${test_packages_i386[@]}")
    wanted+=("${test_packages_arm64[@]}")
fi
# dpkg-buildflags and dpkg-shlibdeps, file for CPack, lintian, the desktop entries' validator.
package_packages=(dpkg-dev file lintian desktop-file-utils)
if [ "${1:-build}" = package ] || [ "${1:-build}" = test ]; then
    wanted+=("${package_packages[@]}")
fi

missing=()
# A library installed for two architectures answers for both: the native one (or the one named)
# is the one asked about.
native=$(dpkg --print-architecture)
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${binary:Package} ${Status}\n' "$package" 2>/dev/null |
        awk -v p="$package" -v q="$package:$native" '$1 == p || $1 == q { $1 = ""; print substr($0, 2) }' || true)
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
    if [[ $package == *:arm64 ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
        "${as_root[@]}" dpkg --add-architecture arm64
    fi
done
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
