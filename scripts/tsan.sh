#!/usr/bin/env bash
# Builds the unit tests with the thread sanitizer (in its own build folder) and
# runs the tests in which the editor reads what the audio thread publishes,
# and those in which a host saves or restores on a thread of its own.
# A race report fails the run.
#   CORVESSA_TSAN_FILTER     other tests to run (a gtest filter); the whole unit
#                            test binary is then built
#   CORVESSA_TSAN_BUILD_DIR  build folder (default build-tsan)
#   CORVESSA_BUILD_DIR       the Release build folder whose unit tests the
#                            default selection is checked against (default build)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${CORVESSA_TSAN_BUILD_DIR:-build-tsan}"
jobs="${CORVESSA_TSAN_JOBS:-$(nproc)}"
release_tests="${CORVESSA_BUILD_DIR:-build}/tests/corvessa_unit_tests"

# The default selection lives in a binary of its own (corvessa_tsan_tests: the
# test files that hold these tests), so the sanitizer's build compiles only them.
if [ -n "${CORVESSA_TSAN_FILTER:-}" ]; then
    filter="$CORVESSA_TSAN_FILTER"
    target=corvessa_unit_tests
else
    filter="*Telemetry*:ModulationEstimate*:HostState.*HostThread*"
    target=corvessa_tsan_tests
fi

source scripts/sanitizer-build.sh
configure_sanitized_build "$build_dir" thread
cmake --build "$build_dir" -j "$jobs" --target "$target"

test_home="$(mktemp -d)"
trap 'rm -rf "$test_home"' EXIT

export TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}"

list_tests() {
    HOME="$test_home" "$@" --gtest_filter="$filter" --gtest_list_tests |
        awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }' | sort
}

# A filter that no longer names any test would pass without checking anything.
listed="$(list_tests "${runner[@]}" "$build_dir/tests/$target")"
if [ -z "$listed" ]; then
    echo "tsan.sh: the filter '$filter' names no test" >&2
    exit 1
fi

# A test the filter names that was written into another file would be missed:
# the selection is checked against every unit test, where they are built.
if [ "$target" = corvessa_tsan_tests ]; then
    if [ -x "$release_tests" ]; then
        missing="$(comm -13 <(echo "$listed") <(list_tests "$release_tests"))"
        if [ -n "$missing" ]; then
            echo "tsan.sh: tests the filter names are missing from corvessa_tsan_tests (tests/CMakeLists.txt):" >&2
            echo "$missing" >&2
            exit 1
        fi
    else
        echo "tsan.sh: no $release_tests to check the selection against; not checked"
    fi
fi

HOME="$test_home" "${runner[@]}" "$build_dir/tests/$target" --gtest_filter="$filter"
