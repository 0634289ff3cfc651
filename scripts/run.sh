#!/usr/bin/env bash
# Installs what is missing, builds, and starts the saver on your display (Wayland or X11). Without a display it
# writes a few sample frames instead and says where. Arguments go to the saver (default "/s").
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target velorin velorin-frames
# A Wayland compositor or an X display, as the program itself looks for them.
if [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${DISPLAY:-}" ] ||
    { [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -S "$XDG_RUNTIME_DIR/wayland-0" ]; }; then
    exec build/linux/app/velorin "${@:-/s}"
fi
out=build/sample-frames
build/linux/tools/velorin-frames --frames 5 --back 1 --out "$out"
echo "No display (neither WAYLAND_DISPLAY nor DISPLAY is set): wrote sample frames to $out instead."
