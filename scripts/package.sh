#!/usr/bin/env bash
# Builds the Debian package as a packager would (prefix /usr, Debian's build flags) in
# build/package/, and checks it: its contents and lintian, which must report no error and no
# warning; and the Windows build's zip.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
build=build/package
export CXXFLAGS LDFLAGS
# Every hardening Debian offers, as its own packages are built.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$jobs"
(cd "$build" && cpack -G DEB >/dev/null)
version=$(sed -n 's/^project(velorin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb="$build/velorin_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "package.sh: no $deb" >&2; exit 1; }

contents=$(dpkg-deb -c "$deb")
for wanted in ./usr/bin/velorin ./usr/bin/velorin-frames ./usr/libexec/xscreensaver/velorin \
    ./usr/share/xscreensaver/config/velorin.xml ./usr/share/man/man6/velorin.6.gz \
    ./usr/share/applications/velorin-settings.desktop ./usr/share/applications/velorin.desktop \
    ./usr/share/icons/hicolor/128x128/apps/velorin.png ./usr/share/doc/velorin/copyright \
    ./usr/share/doc/velorin/changelog.gz; do
    grep -q " $wanted\$" <<<"$contents" || { echo "package.sh: $deb lacks $wanted" >&2; exit 1; }
done
fields=$(dpkg-deb -f "$deb" Depends Suggests Section)
grep -q '^Depends: .*libx11' <<<"$fields" || { echo "package.sh: no Depends on libx11" >&2; exit 1; }
grep -q '^Suggests: xscreensaver' <<<"$fields" || { echo "package.sh: no Suggests" >&2; exit 1; }
grep -q '^Suggests: .*swayidle' <<<"$fields" || { echo "package.sh: no Suggests: swayidle" >&2; exit 1; }
# A program with the Wayland backend needs its libraries.
if readelf -d "$build/app/velorin" | grep -q 'NEEDED.*libwayland-client'; then
    for library in libwayland-client0 libxkbcommon0; do
        grep -q "^Depends: .*$library" <<<"$fields" ||
            { echo "package.sh: no Depends on $library" >&2; exit 1; }
    done
fi

# lintian refuses to run as root unless told it may.
lintian --allow-root --tag-display-limit 0 --info "$deb" | tee "$build/lintian.txt"
if grep -q '^[EW]: ' "$build/lintian.txt"; then
    echo "package.sh: lintian found errors or warnings in $deb" >&2
    exit 1
fi
echo "package.sh: $deb is fine"

# The Windows build's zip, when that build is there (scripts/test.sh makes it first).
if [ -f build/win32/CMakeCache.txt ]; then
    (cd build/win32 && cpack -G ZIP >/dev/null)
    zip="build/win32/velorin-${version}-win32.zip"
    listing=$(cmake -E tar tf "$zip")
    for wanted in velorin.scr README.md LICENSE; do
        grep -qx "$wanted" <<<"$listing" || { echo "package.sh: $zip lacks $wanted" >&2; exit 1; }
    done
    echo "package.sh: $zip is fine"
fi
