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
    "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        "${dict[@]}" -artifact_prefix="$work/$name-" "$corpus" "tests/fuzz/corpus/$name" \
        >"$work/$name.log" 2>&1
}

pids=()
status=0
for name in "${names[@]}"; do
    run "$name" &
    pids+=("$!")
    if [ ${#pids[@]} -ge "$(nproc)" ]; then
        wait "${pids[0]}" || status=1
        pids=("${pids[@]:1}")
    fi
done
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done

for name in "${names[@]}"; do
    log=$work/$name.log
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" 2>/dev/null | tail -1)
    if grep -qE '^(==[0-9]+==ERROR|SUMMARY: |.*runtime error)|^[a-z_]+: .* for a ' "$log"; then
        echo "fuzz $name: FAILED after ${runs:-?} runs; see $log"
        grep -m1 -A12 -E 'ERROR|runtime error|^[a-z_]+: .* for a ' "$log" || true
        status=1
    else
        echo "fuzz $name: ${runs:-?} runs in ${seconds} s, no finding"
    fi
done
exit "$status"
