#!/usr/bin/env bash
# Builds the Debian package as a packager would (prefix /usr, Debian's build flags) in
# build/package/, and checks it: its contents, its bytes against a second build, and lintian,
# which must report no error and no warning; and the Windows build's zip.
set -euo pipefail
cd "$(dirname "$0")/.."
# As the other commands do: what is missing is installed first.
bash scripts/deps.sh package
jobs=${JOBS:-$(nproc)}
build=build/package
# Every hardening Debian offers, as its own packages are built.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# The same commit gives the same package, byte for byte: every time stamp is the commit's.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || stat -c %Y CMakeLists.txt)
fi
export SOURCE_DATE_EPOCH
# Debian's flags map the source folder to "."; the build folder gets one name of its own, so
# that a build elsewhere (the check below) leaves no path of its own in the programs.
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
# A packager's own fields (cmake/packager.cmake): VELORIN_MAINTAINER, VELORIN_HOMEPAGE.
packager=()
for field in VELORIN_MAINTAINER VELORIN_HOMEPAGE; do
    if [ -n "${!field:-}" ]; then packager+=("-D$field=${!field}"); fi
done
# Builds the package in folder $1.
make_package() {
    cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
        -DCMAKE_CXX_FLAGS="$CXXFLAGS -ffile-prefix-map=$PWD/$1=build" \
        -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DBUILD_TESTING=OFF "${packager[@]}" >/dev/null
    cmake --build "$1" -j "$jobs"
    (cd "$1" && cpack -G DEB >/dev/null)
}
make_package "$build"
version=$(sed -n 's/^project(velorin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb="$build/velorin_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "package.sh: no $deb" >&2; exit 1; }

contents=$(dpkg-deb -c "$deb")
for wanted in ./usr/bin/velorin ./usr/bin/velorin-frames ./usr/libexec/xscreensaver/velorin \
    ./usr/share/xscreensaver/config/velorin.xml ./usr/share/man/man6/velorin.6.gz \
    ./usr/share/applications/velorin-settings.desktop ./usr/share/applications/velorin.desktop \
    ./usr/share/icons/hicolor/16x16/apps/velorin.png ./usr/share/icons/hicolor/256x256/apps/velorin.png \
    ./usr/share/icons/hicolor/scalable/apps/velorin.svg ./usr/share/doc/velorin/copyright \
    ./usr/share/doc/velorin/changelog.gz ./usr/share/doc/velorin/README.md.gz; do
    grep -q " $wanted\$" <<<"$contents" || { echo "package.sh: $deb lacks $wanted" >&2; exit 1; }
done
fields=$(dpkg-deb -f "$deb" Depends Suggests Section Maintainer Homepage)
grep -q '^Depends: .*libx11' <<<"$fields" || { echo "package.sh: no Depends on libx11" >&2; exit 1; }
grep -q '^Suggests: xscreensaver' <<<"$fields" || { echo "package.sh: no Suggests" >&2; exit 1; }
for field in Maintainer Homepage; do
    grep -q "^$field: ." <<<"$fields" || { echo "package.sh: no $field" >&2; exit 1; }
done
grep -q '^Suggests: .*swayidle' <<<"$fields" || { echo "package.sh: no Suggests: swayidle" >&2; exit 1; }
# A program with the Wayland backend needs its libraries.
if readelf -d "$build/app/velorin" | grep -q 'NEEDED.*libwayland-client'; then
    for library in libwayland-client0 libxkbcommon0; do
        grep -q "^Depends: .*$library" <<<"$fields" ||
            { echo "package.sh: no Depends on $library" >&2; exit 1; }
    done
fi

# Built again from scratch in another folder, the package comes out the same, byte for byte.
again=build/package-again
rm -rf "$again"
make_package "$again" >/dev/null
if ! cmp -s "$deb" "$again/$(basename "$deb")"; then
    echo "package.sh: two builds of one commit made different packages:" \
        "$deb and $again/$(basename "$deb")" >&2
    exit 1
fi
rm -rf "$again"
echo "package.sh: a second build made the same $(basename "$deb")"

# lintian refuses to run as root unless told it may.
lintian --allow-root --tag-display-limit 0 --info "$deb" | tee "$build/lintian.txt"
if grep -q '^[EW]: ' "$build/lintian.txt"; then
    echo "package.sh: lintian found errors or warnings in $deb" >&2
    exit 1
fi
echo "package.sh: $deb is fine"

# The arm64 package, cross-built as the one above with arm64's build flags: the same files, and
# lintian as clean.
if command -v aarch64-linux-gnu-g++ >/dev/null; then
    arm64_build=build/package-arm64
    arm64_flags() { CC=aarch64-linux-gnu-gcc dpkg-architecture -aarm64 -c dpkg-buildflags --get "$1"; }
    CXXFLAGS="$(arm64_flags CXXFLAGS) $(arm64_flags CPPFLAGS)"
    LDFLAGS="$(arm64_flags LDFLAGS)"
    cmake -S . -B "$arm64_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
        -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF \
        -DCPACK_DEBIAN_PACKAGE_ARCHITECTURE=arm64 >/dev/null
    cmake --build "$arm64_build" -j "$jobs"
    (cd "$arm64_build" && cpack -G DEB >/dev/null)
    arm64_deb="$arm64_build/velorin_${version}_arm64.deb"
    [ -f "$arm64_deb" ] || { echo "package.sh: no $arm64_deb" >&2; exit 1; }
    files() { dpkg-deb -c "$1" | awk '{ print $6 }'; }
    if ! diff <(files "$deb") <(files "$arm64_deb") >&2; then
        echo "package.sh: $arm64_deb holds other files than $deb" >&2
        exit 1
    fi
    dpkg-deb -f "$arm64_deb" Architecture | grep -qx arm64 ||
        { echo "package.sh: $arm64_deb is not for arm64" >&2; exit 1; }
    dpkg-deb -f "$arm64_deb" Depends | grep -q libx11 ||
        { echo "package.sh: no Depends on libx11 in $arm64_deb" >&2; exit 1; }
    lintian --allow-root --tag-display-limit 0 --info "$arm64_deb" | tee "$arm64_build/lintian.txt"
    if grep -q '^E: ' "$arm64_build/lintian.txt"; then
        echo "package.sh: lintian found errors in $arm64_deb" >&2
        exit 1
    fi
    echo "package.sh: $arm64_deb is fine"
fi

# The Windows build's zip, when that build is there (scripts/test.sh makes it first).
if [ -f build/win32/CMakeCache.txt ]; then
    (cd build/win32 && cpack -G ZIP >/dev/null)
    zip="build/win32/velorin-${version}-win32.zip"
    listing=$(cmake -E tar tf "$zip")
    for wanted in velorin.scr README.txt LICENSE.txt; do
        grep -qx "$wanted" <<<"$listing" || { echo "package.sh: $zip lacks $wanted" >&2; exit 1; }
    done
    echo "package.sh: $zip is fine"
fi
