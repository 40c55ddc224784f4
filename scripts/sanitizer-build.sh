# Sourced by the sanitizer runs (tsan.sh, asan.sh) from the checkout's root:
# the build folder's configuration and the way their test binaries are started.

# Compiler-cache entries keyed on paths relative to the checkout, so a fresh
# build folder or another checkout reuses them (the cold build takes minutes).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

# configure_sanitized_build <build dir> <sanitizers> [extra compiler flags]
# The test binaries are run by the caller, not through CTest: listing their
# tests at build time would run them outside the runner below (PRE_TEST leaves
# that to CTest).
configure_sanitized_build() {
    local flags="-fsanitize=$2 ${3:-} -g"
    cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=Release \
        -DCORVESSA_BUILD_BENCH=OFF -DCORVESSA_BUILD_TESTS=ON \
        -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
        -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$2" > /dev/null
}

# Some kernels randomise mappings beyond what the sanitizers' runtimes accept
# (the thread sanitizer stops with "unexpected memory mapping"); without
# address randomisation they run.
runner=()
if command -v setarch > /dev/null && setarch "$(uname -m)" -R true 2> /dev/null; then
    runner=(setarch "$(uname -m)" -R)
fi
