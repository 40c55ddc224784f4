#!/usr/bin/env bash
# Builds the unit and stress tests with the address and undefined-behaviour
# sanitizers (in their own build folder) and runs them, each split into shards
# that run side by side. An out-of-bounds access, a use after free, a leak or
# undefined behaviour fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${CORVESSA_ASAN_BUILD_DIR:-build-asan}"
jobs="${CORVESSA_ASAN_JOBS:-$(nproc)}"

# Compiler-cache entries keyed on paths relative to the checkout, so a fresh
# build folder or another checkout reuses them (the cold build takes minutes).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

# The test binaries are run here, not through CTest: listing their tests at
# build time would run them outside the runner below.
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -g"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
    -DCORVESSA_BUILD_BENCH=OFF -DCORVESSA_BUILD_TESTS=ON \
    -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" > /dev/null
cmake --build "$build_dir" -j "$jobs" --target corvessa_unit_tests corvessa_stress_tests

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"

export ASAN_OPTIONS="halt_on_error=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 suppressions=$PWD/scripts/ubsan-suppressions.txt ${UBSAN_OPTIONS:-}"

# As for the thread sanitizer: some kernels randomise mappings beyond what the
# sanitizer's runtime expects; without address randomisation it runs.
runner=()
if command -v setarch > /dev/null && setarch "$(uname -m)" -R true 2> /dev/null; then
    runner=(setarch "$(uname -m)" -R)
fi

shards=$(((jobs + 1) / 2))
pids=()
logs=()
for binary in corvessa_unit_tests corvessa_stress_tests; do
    for ((shard = 0; shard < shards; ++shard)); do
        log="$work/$binary.$shard.log"
        HOME="$work/home" GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$shard" \
            "${runner[@]}" "$build_dir/tests/$binary" > "$log" 2>&1 &
        pids+=("$!")
        logs+=("$log")
    done
done

failed=0
for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
        failed=1
        echo "asan.sh: ${logs[$i]##*/} failed:" >&2
        tail -n 60 "${logs[$i]}" >&2
    fi
done

if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "asan.sh: the unit and stress tests ran clean under the address and undefined-behaviour sanitizers"
