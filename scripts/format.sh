#!/usr/bin/env bash
# Lays out our own C++ sources as .clang-format says (clang-format 14, as in
# Debian 12). With --check nothing is changed: the files that are not laid out
# so are listed and the script fails.
#   CLANG_FORMAT   the clang-format to use (default clang-format-14, else clang-format)
set -euo pipefail
cd "$(dirname "$0")/.."

mode=apply
case "${1:-}" in
    "") ;;
    --check) mode=check ;;
    *)
        echo "usage: scripts/format.sh [--check]" >&2
        exit 2
        ;;
esac

tool="${CLANG_FORMAT:-}"
if [ -z "$tool" ]; then
    if command -v clang-format-14 > /dev/null 2>&1; then
        tool=clang-format-14
    elif command -v clang-format > /dev/null 2>&1; then
        tool=clang-format
    else
        echo "format.sh: clang-format not found (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
fi
major="$("$tool" --version | sed -n 's/.*version \([0-9]*\).*/\1/p')"
if [ "$major" != 14 ]; then
    echo "format.sh: $tool is version $major; the layout is pinned to clang-format 14" >&2
    exit 1
fi

# Our own sources: what git tracks (or, outside a checkout, what is on disk)
# under the project's source folders.
folders=(source tests tools bench fuzz)
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- "${folders[@]/%//*.cpp}" "${folders[@]/%//*.h}")
else
    mapfile -t files < <(find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
fi

if [ "$mode" = apply ]; then
    printf '%s\0' "${files[@]}" | xargs -0 -r -n 20 "$tool" -i --style=file
    exit 0
fi

# clang-format names each file that would change ("<file>:<line>:<col>: error:
# code should be clang-formatted", once per change); the files are checked side
# by side, twenty to a process, each process naming a file once.
mapfile -t unformatted < <(printf '%s\0' "${files[@]}" |
    xargs -0 -r -n 20 -P "$(nproc)" sh -c '"$0" --style=file --dry-run -Werror "$@" 2>&1 |
        sed -n "s/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p" | sort -u' "$tool" |
    sort -u)
if [ ${#unformatted[@]} -gt 0 ]; then
    echo "format.sh: ${#unformatted[@]} file(s) not laid out as .clang-format says (run scripts/format.sh):" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    exit 1
fi
echo "format.sh: ${#files[@]} files laid out as .clang-format says"
