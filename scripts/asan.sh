#!/usr/bin/env bash
# Builds the unit and stress tests with the address and undefined-behaviour
# sanitizers (in their own build folder, which the fuzz targets share where
# clang is installed) and runs them, each split into shards that run side by
# side. An out-of-bounds access, a use after free, a leak or undefined
# behaviour fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${CORVESSA_ASAN_BUILD_DIR:-build-asan}"
jobs="${CORVESSA_ASAN_JOBS:-$(nproc)}"

source scripts/sanitizer-build.sh
configure_address_build "$build_dir"
cmake --build "$build_dir" -j "$jobs" --target corvessa_unit_tests corvessa_stress_tests

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"

export ASAN_OPTIONS="halt_on_error=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 suppressions=$PWD/scripts/ubsan-suppressions.txt ${UBSAN_OPTIONS:-}"

# Each binary gets a shard per core: the stress tests hold most of the run's
# time, and with one shard each they ran on alone long after the unit tests.
shards="$jobs"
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
