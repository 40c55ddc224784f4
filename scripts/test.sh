#!/usr/bin/env bash
# Builds everything (Release) and runs every test. Display-needing tests run
# under xvfb-run; tests that touch the user folder get a temporary HOME.
set -euo pipefail
cd "$(dirname "$0")/.."

# Compiler cache entries keyed on paths relative to the checkout, so any clone
# of the project reuses them.
export CCACHE_BASEDIR="$PWD"

bash scripts/install-deps.sh

build_dir="${CORVESSA_BUILD_DIR:-build}"
jobs="$(nproc)"

# The tests are asked for explicitly: a build folder configured without them
# once would otherwise keep them off.
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DCORVESSA_BUILD_TESTS=ON
cmake --build "$build_dir" -j "$jobs"

test_home="$(mktemp -d)"
trap 'rm -rf "$test_home"' EXIT

cd "$build_dir"
HOME="$test_home" xvfb-run -a -s "-screen 0 1920x1200x24" \
    ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 600

# The telemetry shared between the audio thread and the editor is checked
# under the thread sanitizer (CORVESSA_TSAN=0 skips it).
if [ "${CORVESSA_TSAN:-1}" = 1 ]; then (cd "$OLDPWD" && bash scripts/tsan.sh); fi

# The engine, processor and preset code run under the address and
# undefined-behaviour sanitizers (CORVESSA_ASAN=0 skips it).
if [ "${CORVESSA_ASAN:-1}" = 1 ]; then (cd "$OLDPWD" && bash scripts/asan.sh); fi

# The readers of outside input (host state, preset XML) are fuzzed briefly
# where clang is installed.
if command -v clang++ > /dev/null 2>&1; then
    bash "$OLDPWD/scripts/fuzz.sh"
fi
