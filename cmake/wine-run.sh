#!/bin/bash
# Runs a Windows program of the cross build under Wine: CMake's CROSSCOMPILING_EMULATOR for
# the win32 preset, so ctest and try_run go through here. Usage: wine-run.sh PROGRAM [ARG...]
#
# `wine-run.sh --prepare` only makes the prefix ready (made, and the window-manager setting
# below applied) and exits: for tests that then run several programs in one prefix at once,
# with the same WINEARCH, WINEDEBUG and WINEDLLOVERRIDES as here, and hold $prefix.lock while
# they do.
#
# The prefix is $VELORIN_WINEPREFIX when set (runs in it take turns). Otherwise runs use
# prefixes of their own under /tmp/velorin-wine-<uid>/, one for each of up to four concurrent
# runs, so that tests running in parallel share neither a wineserver nor a foreground window.
# A prefix is made with `wineboot -i` the first time it is used (about 15 s, 600 MB).
#
# Wine needs an X display. With $DISPLAY empty the run gets an Xvfb of its own, which is
# stopped, together with the prefix's wineserver, when the program has exited.
#
# Windows are left to a window manager only with VELORIN_WINE_MANAGED=Y (see below).
set -u

prepare_only=no
if [ "${1:-}" = --prepare ]; then
    prepare_only=yes
    shift
    if [ $# -ne 0 ]; then
        echo "usage: $0 --prepare" >&2
        exit 2
    fi
elif [ $# -lt 1 ]; then
    echo "usage: $0 PROGRAM [ARGUMENT...]" >&2
    echo "       $0 --prepare" >&2
    exit 2
fi

managed=${VELORIN_WINE_MANAGED:-N}
if [ "$managed" != Y ] && [ "$managed" != N ]; then
    echo "wine-run.sh: VELORIN_WINE_MANAGED must be Y or N, not '$managed'" >&2
    exit 2
fi

export WINEARCH=win32
export WINEDEBUG=-all
# No download prompts for Mono or Gecko: a dialog nobody answers would hang the run. No menu
# entries or file associations written into the user's desktop for the prefix's programs.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}mscoree,mshtml=;winemenubuilder.exe=d"

for tool in wine wineboot wineserver flock; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "wine-run.sh: '$tool' not found (apt-get install wine wine32:i386)" >&2
        exit 127
    fi
done

# Holds the lock of the prefix in use on file descriptor 9 for the whole run. Wine and Xvfb
# are started with 9 closed, so a wineserver that outlives the run does not keep the lock.
if [ -n "${VELORIN_WINEPREFIX:-}" ]; then
    prefix=$VELORIN_WINEPREFIX
    owned=no
    mkdir -p "$(dirname "$prefix")" || exit 1
    exec 9>"$prefix.lock" || exit 1
    flock 9
else
    root=/tmp/velorin-wine-$(id -u)
    mkdir -p "$root" && chmod 700 "$root" || exit 1
    slot=""
    for n in 0 1 2 3; do
        exec 9>"$root/slot$n.lock" || exit 1
        if flock -n 9; then
            slot=$n
            break
        fi
        exec 9>&-
    done
    if [ -z "$slot" ]; then
        slot=$(($$ % 4))
        exec 9>"$root/slot$slot.lock" || exit 1
        flock 9
    fi
    prefix=$root/slot$slot
    owned=yes
fi
export WINEPREFIX=$prefix

xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        wineserver -k 9>&- >/dev/null 2>&1
        wineserver -w 9>&- >/dev/null 2>&1
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=""
    fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ -z "${DISPLAY:-}" ]; then
    if ! command -v Xvfb >/dev/null 2>&1; then
        echo "wine-run.sh: DISPLAY is empty and Xvfb is not installed (apt-get install xvfb)" >&2
        exit 127
    fi
    # A wineserver left from a run with another display would keep its desktop there.
    wineserver -k 9>&- >/dev/null 2>&1
    wineserver -w 9>&- >/dev/null 2>&1
    display_file=$(mktemp) || exit 1
    Xvfb -displayfd 8 -screen 0 1280x1024x24 -nolisten tcp 8>"$display_file" 9>&- \
        >/dev/null 2>&1 &
    xvfb_pid=$!
    display=""
    for _ in $(seq 1 200); do
        display=$(head -n 1 "$display_file" 2>/dev/null)
        [ -n "$display" ] && break
        if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
        sleep 0.05
    done
    rm -f "$display_file"
    if [ -z "$display" ]; then
        echo "wine-run.sh: Xvfb did not start" >&2
        exit 1
    fi
    export DISPLAY=:$display
fi

ready_marker=$prefix/.velorin-ready
if [ ! -f "$ready_marker" ]; then
    # A prefix that never got its marker was cut off while being made: make it again.
    if [ "$owned" = yes ]; then rm -rf "$prefix"; fi
    echo "wine-run.sh: making the Wine prefix $prefix (once)" >&2
    if ! wineboot -i 9>&- >/dev/null 2>&1; then
        echo "wine-run.sh: wineboot -i failed for $prefix" >&2
        exit 1
    fi
    wineserver -w 9>&- >/dev/null 2>&1
    touch "$ready_marker"
fi

# Wine leaves its windows to the window manager only with $VELORIN_WINE_MANAGED=Y (for a
# desktop that has one). Tests run on a bare X server, where a managed window gets no keyboard
# focus and every window hidden stalls for two seconds, waiting for a state change that no
# window manager will make.
managed_marker=$prefix/.velorin-managed
if [ "$(cat "$managed_marker" 2>/dev/null)" != "$managed" ]; then
    if [ "$managed" = N ]; then
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f 9>&- >/dev/null 2>&1 &&
            echo N >"$managed_marker"
    else
        # Deleting fails when the value is already absent, which is just as good.
        wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f 9>&- >/dev/null 2>&1
        echo Y >"$managed_marker"
    fi
fi

if [ "$prepare_only" = yes ]; then
    exit 0
fi

wine "$@" 9>&-
status=$?
exit $status
