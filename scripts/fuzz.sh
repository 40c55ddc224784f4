#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang, libFuzzer and the address and
# undefined-behaviour sanitizers in their own build folder, then runs each
# for a short while from its seed corpus. A crash, a sanitizer report or a
# failed check ends the script with an error; the input is kept in the
# build folder as crash-* for replaying (run the target with the file).
#   FUZZ_SECONDS       seconds per target (default 20)
#   FUZZ_SEED          libFuzzer's random seed (default 1, so a run explores
#                      the same inputs in the same order and a failure repeats;
#                      0 picks a new seed each run, for longer local campaigns)
#   CORVESSA_FUZZ_DIR  build folder (default build-fuzz)
#   CORVESSA_JOBS      parallel compile jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."

# Compiler cache entries keyed on paths relative to the checkout, so any clone
# of the project reuses them.
export CCACHE_BASEDIR="$PWD"

if ! command -v clang++ > /dev/null 2>&1; then
    echo "fuzz.sh: clang++ not found, fuzzing skipped"
    exit 0
fi

build_dir="${CORVESSA_FUZZ_DIR:-build-fuzz}"
seconds="${FUZZ_SECONDS:-20}"
seed="${FUZZ_SEED:-1}"
jobs="${CORVESSA_JOBS:-$(nproc)}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"

# libFuzzer comes with clang's runtime libraries (Debian: libclang-rt-dev).
if ! echo 'extern "C" int LLVMFuzzerTestOneInput (const unsigned char*, unsigned long) { return 0; }' |
    clang++ -fsanitize=fuzzer -x c++ - -o "$work/probe" > /dev/null 2>&1; then
    echo "fuzz.sh: clang++ cannot link libFuzzer here, fuzzing skipped"
    exit 0
fi

cmake -S fuzz -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ > /dev/null
cmake --build "$build_dir" -j "$jobs" --target corvessa_fuzz_state corvessa_fuzz_preset_xml

run_target() {
    local target="$1" corpus="$2" max_len="$3"
    mkdir -p "$work/$corpus"
    echo "fuzz.sh: $target for ${seconds}s"
    # New inputs go to the scratch folder, the committed seeds stay as they are.
    HOME="$work/home" ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
        "$build_dir/$target" -max_total_time="$seconds" -seed="$seed" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build_dir/crash-$corpus-" \
        "$work/$corpus" "fuzz/corpus/$corpus"
}

run_target corvessa_fuzz_state state 65536
run_target corvessa_fuzz_preset_xml preset_xml 32768
