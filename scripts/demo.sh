#!/usr/bin/env bash
# Builds Corvessa in Release, installs the VST3 into ~/.vst3 and renders a
# short demo through our own host.
set -euo pipefail
cd "$(dirname "$0")/.."

# Compiler cache entries keyed on paths relative to the checkout, so any clone
# of the project reuses them.
export CCACHE_BASEDIR="$PWD"

bash scripts/install-deps.sh

build_dir="${CORVESSA_BUILD_DIR:-build}"
# A build folder keeps the generator it was first configured with; a new one
# gets Ninja, as the test command's does.
generator=()
if [ ! -f "$build_dir/CMakeCache.txt" ] && command -v ninja > /dev/null 2>&1; then
    generator=(-G Ninja)
fi
cmake -S . -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" -j "$(nproc)" --target Corvessa_VST3 corvessa-host

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Corvessa.vst3"
cp -r "$build_dir/Corvessa_artefacts/Release/VST3/Corvessa.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Corvessa.vst3"

"$build_dir/tools/corvessa-host" render "$HOME/.vst3/Corvessa.vst3" \
    --notes "48,55,60,64,67" --length 8 --note-length 5 --rate 48000 --block 256 \
    --out corvessa-demo.wav
echo "Wrote $(pwd)/corvessa-demo.wav"
