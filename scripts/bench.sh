#!/usr/bin/env bash
# Frames per second side by side on one Xvfb, in each layout at 128 stars: the X11 saver's own
# loop, the XScreenSaver hack's at -delay 0 on the root window, the Windows build's under Wine,
# and the classic GDI way under Wine as the yardstick.
# Needs the linux preset's build and a win32 build with benchmarks:
#   cmake --preset win32 -DVELORIN_BENCHMARKS=ON && cmake --build --preset win32
# Usage: bash scripts/bench.sh [SECONDS [WIDTHxHEIGHT]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-3}
size=${2:-1024x768}
linux=build/linux/tests/velorin_saver_bench
hack=build/linux/tests/hack/velorin_hack_bench
windows=build/win32/tests/velorin_saver_bench.exe
classic=build/win32/tests/velorin_classic_gdi_bench.exe
for program in "$linux" "$hack" "$windows" "$classic"; do
    [ -x "$program" ] || { echo "bench.sh: $program is not built" >&2; exit 1; }
done

folder=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$folder"' EXIT
mkfifo "$folder/display"
# -noreset: else the server resets as each program leaves, and refuses the next one meanwhile.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$folder/display" \
    >/dev/null 2>&1 &
server=$!
display=$(head -n 1 "$folder/display")
export DISPLAY=:$display

echo "X11 saver:"
"$linux" /s "$seconds" 255
echo "The XScreenSaver hack at -delay 0:"
"$hack" "$seconds" 255
echo "Windows build under Wine:"
bash cmake/wine-run.sh "$windows" /s "$seconds" 255
echo "The classic GDI way under Wine:"
bash cmake/wine-run.sh "$classic" "$seconds" 255
