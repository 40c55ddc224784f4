#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) in the address-sanitizer build folder
# (asan.sh's: clang, libFuzzer's coverage hooks, the address and
# undefined-behaviour sanitizers), then runs each for a short while from its
# seed corpus. A crash, a sanitizer report or a failed check ends the script
# with an error; the input is kept in the build folder as crash-* for
# replaying (run the target with the file).
#   FUZZ_SECONDS            seconds per target (default 20)
#   FUZZ_SEED               libFuzzer's random seed (default 1, so a run explores
#                           the same inputs in the same order and a failure
#                           repeats; 0 picks a new seed each run, for longer
#                           local campaigns)
#   CORVESSA_ASAN_BUILD_DIR build folder (default build-asan)
#   CORVESSA_JOBS           parallel compile jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/sanitizer-build.sh

if ! clang_links_libfuzzer; then
    echo "fuzz.sh: clang++ with libFuzzer not found (Debian: clang, libclang-rt-dev), fuzzing skipped"
    exit 0
fi

build_dir="${CORVESSA_ASAN_BUILD_DIR:-build-asan}"
seconds="${FUZZ_SECONDS:-20}"
seed="${FUZZ_SEED:-1}"
jobs="${CORVESSA_JOBS:-$(nproc)}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"

configure_address_build "$build_dir"
cmake --build "$build_dir" -j "$jobs" --target corvessa_fuzz_state corvessa_fuzz_preset_xml

# Undefined behaviour ends the run like a crash (the framework's reports that
# are not ours are listed in the suppressions).
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 suppressions=$PWD/scripts/ubsan-suppressions.txt ${UBSAN_OPTIONS:-}"

run_target() {
    local target="$1" corpus="$2" max_len="$3"
    mkdir -p "$work/$corpus"
    echo "fuzz.sh: $target for ${seconds}s"
    # New inputs go to the scratch folder, the committed seeds stay as they are.
    HOME="$work/home" ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
        "${runner[@]}" "$build_dir/fuzz/$target" -max_total_time="$seconds" -seed="$seed" -max_len="$max_len" \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build_dir/crash-$corpus-" \
        "$work/$corpus" "fuzz/corpus/$corpus"
}

run_target corvessa_fuzz_state state 65536
run_target corvessa_fuzz_preset_xml preset_xml 32768
