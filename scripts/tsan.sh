#!/usr/bin/env bash
# Builds the unit tests with the thread sanitizer (in its own build folder) and
# runs the tests in which the editor reads what the audio thread publishes,
# and those in which a host saves or restores on a thread of its own.
# A race report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${CORVESSA_TSAN_BUILD_DIR:-build-tsan}"
jobs="${CORVESSA_TSAN_JOBS:-$(nproc)}"
filter="${CORVESSA_TSAN_FILTER:-*Telemetry*:ModulationEstimate*:HostState.*HostThread*}"

# Compiler-cache entries keyed on paths relative to the checkout, so a fresh
# build folder or another checkout reuses them (the cold build takes minutes).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

# The test binary is run here, not through CTest: listing its tests at build
# time would run it outside the runner below (PRE_TEST leaves that to CTest).
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
    -DCORVESSA_BUILD_BENCH=OFF -DCORVESSA_BUILD_TESTS=ON \
    -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -g" \
    -DCMAKE_C_FLAGS="-fsanitize=thread -g" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" > /dev/null
cmake --build "$build_dir" -j "$jobs" --target corvessa_unit_tests

test_home="$(mktemp -d)"
trap 'rm -rf "$test_home"' EXIT

export TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}"

# Some kernels randomise mappings beyond what the sanitizer accepts (it stops
# with "unexpected memory mapping"); without address randomisation it runs.
runner=()
if command -v setarch > /dev/null && setarch "$(uname -m)" -R true 2> /dev/null; then
    runner=(setarch "$(uname -m)" -R)
fi

# A filter that no longer names any test would pass without checking anything.
listed="$(HOME="$test_home" "${runner[@]}" "$build_dir/tests/corvessa_unit_tests" --gtest_filter="$filter" \
    --gtest_list_tests | grep -c '^  ' || true)"
if [ "$listed" -eq 0 ]; then
    echo "tsan.sh: the filter '$filter' names no test" >&2
    exit 1
fi

HOME="$test_home" "${runner[@]}" "$build_dir/tests/corvessa_unit_tests" --gtest_filter="$filter"
