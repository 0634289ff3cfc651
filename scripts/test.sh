#!/usr/bin/env bash
# Installs what is missing, builds the Linux and the Windows build, and runs every test:
# unit, headless and end-to-end (Xvfb, and Wine for the Windows build); then the unit, headless
# and X11 suites again built with ASan and UBSan, and each fuzz target for 30 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
jobs=$(nproc)

cmake --preset linux >/dev/null
cmake --build --preset linux -j "$jobs"

windows=no
if [ -f cmake/mingw-i686.cmake ]; then
    windows=yes
    # Built before the Linux tests run: tests/wine/ runs this build's programs under Wine.
    cmake --preset win32 >/dev/null
    cmake --build --preset win32 -j "$jobs"
fi

ctest --preset linux -j "$jobs"
if [ "$windows" = yes ]; then
    ctest --preset win32
fi

# The star field's arithmetic in software, as on processors without the x87 format: the engine's
# tests, the golden frames and the frame tests, the same as with the hardware.
cmake -S . -B build/soft -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELORIN_SOFT_EXTENDED=ON \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build/soft -j "$jobs" --target velorin_unit_tests velorin_headless_tests \
    velorin_tools_tests velorin_hack_unit_tests velorin_hack_headless_tests
ctest --test-dir build/soft -j "$jobs" --output-on-failure -L '^(unit|headless)$'

# The arm64 cross build under qemu-user: its unit and headless suites, and frames byte for byte
# the x86 build's.
bash scripts/arm64.sh

# A packager's plain builds, Release with each compiler and no tests, held to no warnings here.
for compiler in g++ clang++; do
    command -v "$compiler" >/dev/null || continue
    dir=build/release-$compiler
    CXX=$compiler cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
    cmake --build "$dir" -j "$jobs"
done

# The sanitizer build holds only those suites and the fuzz targets (its build preset's list).
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"
bash scripts/fuzz.sh 30

# The Debian package, built as a packager builds it, and checked (contents, lintian).
bash scripts/package.sh
