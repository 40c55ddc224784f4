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

source scripts/sanitizer-build.sh
configure_sanitized_build "$build_dir" thread
cmake --build "$build_dir" -j "$jobs" --target corvessa_unit_tests

test_home="$(mktemp -d)"
trap 'rm -rf "$test_home"' EXIT

export TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}"

# A filter that no longer names any test would pass without checking anything.
listed="$(HOME="$test_home" "${runner[@]}" "$build_dir/tests/corvessa_unit_tests" --gtest_filter="$filter" \
    --gtest_list_tests | grep -c '^  ' || true)"
if [ "$listed" -eq 0 ]; then
    echo "tsan.sh: the filter '$filter' names no test" >&2
    exit 1
fi

HOME="$test_home" "${runner[@]}" "$build_dir/tests/corvessa_unit_tests" --gtest_filter="$filter"
