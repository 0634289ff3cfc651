#!/usr/bin/env bash
# Builds the web page into build/web/: the saver in WebAssembly (emscripten) and the page
# around it, a static folder that any web server can serve.
#   web.sh          install what is missing, build, and say how to open the page
#   web.sh --quiet  the same, printing only errors (for the tests)
set -euo pipefail
cd "$(dirname "$0")/.."
quiet=no
[ "${1:-}" = --quiet ] && quiet=yes

bash scripts/deps.sh web
# Debian's emscripten finds its JavaScript modules (acorn and the like) only through this.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

build=build/wasm
site=build/web
mkdir -p "$build"
{
    emcmake cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_COMPILE_WARNING_AS_ERROR=ON &&
        cmake --build "$build" -j "${VELORIN_JOBS:-6}"
} >"$build/build.log" 2>&1 || {
    cat "$build/build.log" >&2
    exit 1
}

# Written whole and then moved into place, so that a server never hands out half a page.
rm -rf "$site.new"
mkdir -p "$site.new"
cp web/page/index.html web/page/page.js web/page/style.css "$site.new/"
cp "$build/web/velorin.js" "$build/web/velorin.wasm" "$site.new/"
rm -rf "$site"
mv "$site.new" "$site"

if [ "$quiet" = no ]; then
    echo "Built the page in $site/. Serve it on this machine and open it:"
    echo "  python3 -m http.server 8000 --bind 127.0.0.1 --directory $site"
    echo "  then http://127.0.0.1:8000/ in a browser"
fi
