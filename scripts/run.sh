#!/usr/bin/env bash
# Installs what is missing, builds, and starts the saver on your display. Without a display it
# writes a few sample frames instead and says where. Arguments go to the saver (default "/s").
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target velorin velorin-frames
if [ -n "${DISPLAY:-}" ]; then
    exec build/linux/app/velorin "${@:-/s}"
fi
out=build/sample-frames
build/linux/tools/velorin-frames --frames 5 --back 1 --out "$out"
echo "No display (DISPLAY is not set): wrote sample frames to $out instead."
