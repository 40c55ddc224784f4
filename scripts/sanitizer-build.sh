# Sourced by the sanitizer runs (tsan.sh, asan.sh, fuzz.sh) from the checkout's
# root: the build folders' configuration and the way their test binaries are
# started.

# Compiler-cache entries keyed on paths relative to the checkout, so a fresh
# build folder or another checkout reuses them (the cold build takes minutes).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

# Ninja where installed: it keeps every core busy across targets.
generator=()
if command -v ninja > /dev/null 2>&1; then
    generator=(-G Ninja)
fi

# A build folder keeps the generator it was first configured with.
generator_for() {
    if [ -f "$1/CMakeCache.txt" ]; then
        return
    fi
    echo "${generator[@]}"
}

# configure_sanitized_build <build dir> <sanitizers> [extra compiler flags] [extra cmake arguments...]
# Only the shared code without the editor and the unit and stress tests are
# built in these folders (the callers name their targets), and the test binaries are run by
# the caller, not through CTest: listing their tests at build time would run
# them outside the runner below (PRE_TEST leaves that to CTest).
configure_sanitized_build() {
    local dir="$1" sanitizers="$2" extra="${3:-}"
    shift 3 || shift $#
    # Line tables are all a report's stack needs, and cost far less to compile
    # and link than full debug information.
    local flags="-fsanitize=$sanitizers${extra:+ $extra} -g1"
    # shellcheck disable=SC2046
    cmake -S . -B "$dir" $(generator_for "$dir") -DCMAKE_BUILD_TYPE=Release \
        -DCORVESSA_BUILD_BENCH=OFF -DCORVESSA_BUILD_TESTS=ON -DCORVESSA_BUILD_EDITOR=OFF \
        -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
        -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$sanitizers" "$@" > /dev/null
}

# clang_links_libfuzzer: clang++ is installed and can link libFuzzer (Debian:
# libclang-rt-dev).
clang_links_libfuzzer() {
    command -v clang++ > /dev/null 2>&1 || return 1
    local probe
    probe="$(mktemp -d)"
    local ok=0
    echo 'extern "C" int LLVMFuzzerTestOneInput (const unsigned char*, unsigned long) { return 0; }' |
        clang++ -fsanitize=fuzzer -x c++ - -o "$probe/probe" > /dev/null 2>&1 || ok=1
    rm -rf "$probe"
    return "$ok"
}

# configure_address_build <build dir>
# The address and undefined-behaviour sanitizers' build folder. With clang and
# libFuzzer it is compiled with libFuzzer's coverage hooks too and also holds
# the fuzz targets (fuzz.sh), so the fuzzers need no build of their own.
configure_address_build() {
    if clang_links_libfuzzer; then
        configure_sanitized_build "$1" address,undefined "-fno-omit-frame-pointer -fsanitize=fuzzer-no-link" \
            -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCORVESSA_BUILD_FUZZERS=ON
    else
        configure_sanitized_build "$1" address,undefined -fno-omit-frame-pointer -DCORVESSA_BUILD_FUZZERS=OFF
    fi
}

# Some kernels randomise mappings beyond what the sanitizers' runtimes accept
# (the thread sanitizer stops with "unexpected memory mapping"); without
# address randomisation they run.
runner=()
if command -v setarch > /dev/null && setarch "$(uname -m)" -R true 2> /dev/null; then
    runner=(setarch "$(uname -m)" -R)
fi
