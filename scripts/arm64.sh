#!/usr/bin/env bash
# Cross-builds Velorin for arm64 (Debian's g++-aarch64-linux-gnu and the arm64 libraries), runs
# the unit and headless suites under qemu-user, and holds velorin-frames' PNG files to the x86
# build's, byte for byte. Needs the x86 build in build/linux (scripts/test.sh makes it first).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
build=build/arm64

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" -j "$jobs" --target velorin_unit_tests velorin_headless_tests \
    velorin_tools_tests velorin_hack_unit_tests velorin_hack_headless_tests velorin-frames
ctest --test-dir "$build" -j "$jobs" --output-on-failure -L '^(unit|headless)$'

# The same frames as the x86 build's: both layouts, the backdrop and the counter, amounts and
# speeds across their ranges and the 32-bit wrap.
x86_frames=build/linux/tools/velorin-frames
[ -x "$x86_frames" ] || { echo "arm64.sh: build the linux preset first ($x86_frames)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cases=(
    "--screen 1024x768 --full 0 --amount 35 --speed 1 --back 0 --fps 0 --frames 10"
    "--screen 1024x768 --full 1 --amount 255 --speed 3 --back 1 --fps 1 --frames 60"
    "--screen 800x600 --full 0 --amount 0 --speed -7 --back 1 --fps 0 --frames 20"
    "--screen 640x480 --full 1 --amount 1023 --speed 2147483647 --back 0 --fps 0 --frames 20"
    "--screen 1024x768 --full 0 --amount 511 --speed -2147483648 --back 1 --fps 1 --frames 20"
    "--screen 1280x1024 --full 1 --amount 200 --speed 150 --back 1 --fps 0 --frames 300"
)
n=0
for args in "${cases[@]}"; do
    n=$((n + 1))
    mkdir -p "$out/$n/x86" "$out/$n/arm64"
    # shellcheck disable=SC2086 # the options are words
    "$x86_frames" $args --clock 21:07:03.125 --out "$out/$n/x86" >/dev/null
    # shellcheck disable=SC2086
    qemu-aarch64 "$build/tools/velorin-frames" $args --clock 21:07:03.125 --out "$out/$n/arm64" \
        >/dev/null
    if [ -z "$(ls "$out/$n/x86")" ] || ! diff -r -q "$out/$n/x86" "$out/$n/arm64" >/dev/null; then
        echo "arm64.sh: velorin-frames $args: the arm64 frames differ from the x86 build's" >&2
        exit 1
    fi
    echo "arm64 frames as x86's: $(ls "$out/$n/x86" | wc -l) PNG files for $args"
done
