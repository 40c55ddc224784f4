#!/usr/bin/env bash
# Builds what the tests run (Release) and runs every test. Display-needing
# tests run under xvfb-run; tests that touch the user folder get a temporary
# HOME. Then the sanitizer runs and the fuzzers, each stage timed.
set -euo pipefail
cd "$(dirname "$0")/.."

# Compiler cache entries keyed on paths relative to the checkout, so any clone
# of the project reuses them.
export CCACHE_BASEDIR="$PWD"

bash scripts/install-deps.sh

build_dir="${CORVESSA_BUILD_DIR:-build}"
jobs="$(nproc)"
root="$PWD"

stage() {
    local name="$1" start=$SECONDS
    shift
    "$@"
    echo "test.sh: $name took $(((SECONDS - start) / 60))m$(((SECONDS - start) % 60))s"
}

# A build folder keeps the generator it was first configured with; a new one
# gets Ninja, which keeps every core busy across targets.
generator=()
if [ ! -f "$build_dir/CMakeCache.txt" ] && command -v ninja > /dev/null 2>&1; then
    generator=(-G Ninja)
fi

release_build() {
    # The tests are asked for explicitly: a build folder configured without
    # them once would otherwise keep them off. Only what CTest runs is built
    # (the end-to-end tests bring the VST3 bundle and the host tool).
    cmake -S . -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DCORVESSA_BUILD_TESTS=ON
    cmake --build "$build_dir" -j "$jobs" --target \
        corvessa_unit_tests corvessa_stress_tests corvessa_editor_tests corvessa_e2e_tests
}

release_tests() {
    local test_home
    test_home="$(mktemp -d)"
    (cd "$build_dir" && HOME="$test_home" xvfb-run -a -s "-screen 0 1920x1200x24" \
        ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 600) || {
        rm -rf "$test_home"
        return 1
    }
    rm -rf "$test_home"
}

stage "Release build" release_build
stage "Release tests" release_tests

# The telemetry shared between the audio thread and the editor is checked
# under the thread sanitizer (CORVESSA_TSAN=0 skips it).
if [ "${CORVESSA_TSAN:-1}" = 1 ]; then stage "thread sanitizer" bash "$root/scripts/tsan.sh"; fi

# The engine, processor and preset code run under the address and
# undefined-behaviour sanitizers (CORVESSA_ASAN=0 skips it).
if [ "${CORVESSA_ASAN:-1}" = 1 ]; then stage "address sanitizer" bash "$root/scripts/asan.sh"; fi

# The readers of outside input (host state, preset XML) are fuzzed briefly
# where clang is installed, in the address sanitizer's build folder.
stage "fuzzers" bash "$root/scripts/fuzz.sh"
