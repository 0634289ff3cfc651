#!/usr/bin/env bash
# Runs the fuzz targets of tests/fuzz/ (built in the asan preset, with clang), each for a while.
#   scripts/fuzz.sh                  every target for 30 seconds (what scripts/test.sh runs)
#   scripts/fuzz.sh 1800             every target for 30 minutes
#   scripts/fuzz.sh 600 cmdline ...  only the targets named
# New inputs go to build/asan/fuzz/corpus/<name>/ (the checked-in seeds stay as they are);
# an input that fails is kept as build/asan/fuzz/<name>-crash-...; a log per target beside it.
# Targets run side by side, as many at once as there are cores.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
[ $# -gt 0 ] && shift
if ! command -v clang++ >/dev/null; then
    echo "fuzz.sh: clang++ is not installed (scripts/deps.sh test installs it): skipped"
    exit 0
fi

cmake --preset asan >/dev/null
cmake --build --preset asan --target velorin_fuzz

# Undefined behaviour is a finding too: it stops the run with a stack.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

work=build/asan/fuzz
mkdir -p "$work"
if [ $# -gt 0 ]; then
    names=("$@")
else
    names=()
    for program in build/asan/tests/fuzz/velorin_fuzz_*; do
        names+=("${program##*/velorin_fuzz_}")
    done
fi

run() {
    local name=$1 program=build/asan/tests/fuzz/velorin_fuzz_$1
    local dict=() corpus=$work/corpus/$1
    [ -x "$program" ] || { echo "fuzz.sh: no fuzz target $name" >&2; return 1; }
    [ -f "tests/fuzz/$name.dict" ] && dict=("-dict=tests/fuzz/$name.dict")
    mkdir -p "$corpus"
    local code=0
    "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        "${dict[@]}" -artifact_prefix="$work/$name-" "$corpus" "tests/fuzz/corpus/$name" \
        >"$work/$name.log" 2>&1 || code=$?
    echo "$code" >"$work/$name.status"
}

pids=()
for name in "${names[@]}"; do
    rm -f "$work/$name.status"
    run "$name" &
    pids+=("$!")
    if [ ${#pids[@]} -ge "$(nproc)" ]; then
        wait "${pids[0]}" || true
        pids=("${pids[@]:1}")
    fi
done
for pid in "${pids[@]}"; do
    wait "$pid" || true
done

status=0
for name in "${names[@]}"; do
    log=$work/$name.log
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" 2>/dev/null | tail -1 || true)
    if [ "$(cat "$work/$name.status" 2>/dev/null)" != 0 ]; then
        echo "fuzz $name: FAILED after ${runs:-?} runs; see $log"
        grep -m1 -B2 -A14 -E 'ERROR|runtime error|^[a-z_]+: .* for a ' "$log" 2>/dev/null ||
            tail -20 "$log" 2>/dev/null || true
        status=1
    else
        echo "fuzz $name: ${runs:-?} runs in ${seconds} s, no finding"
    fi
done
exit "$status"
