#!/usr/bin/env bash
# gcc's check of the code without building it (the test build uses clang;
# both compilers must accept the code):
# - every source of the checkout that the gcc preset compiles (game,
#   platform, tools, tests, fuzz targets, benchmarks) with -fsyntax-only;
# - every header on its own, in a translation unit that includes nothing
#   else, so that each header includes what it uses.
#   bash scripts/gcc-check.sh
# GCC_CHECK_JOBS sets how many compilations run at once (default: nproc).
# The checks are a ninja file of their own in build/gcc/check/: a second run
# checks only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
build=build/gcc
check=$build/check
jobs=${GCC_CHECK_JOBS:-$(nproc)}

cmake --preset gcc >/dev/null
mkdir -p "$check/headers"

# The compile commands of the gcc preset, for the sources of the checkout
# (generated sources need a build), without the compiler cache (it does not
# cache syntax checks) and without the object file.
ninja -C "$build" -t commands \
  | grep -F -- " -c $src/" | grep -vF -- " -c $src/build/" \
  | sed -E -e 's/^[^ ]*ccache //' -e 's/ -MD -MT [^ ]+ -MF [^ ]+ -o [^ ]+ -c / -fsyntax-only /' \
  | sort -u >"$check/commands.txt"
# Headers are checked with the flags of a test source of the game (the
# platform's tests lack the game's include folders): its include folders
# reach everything a header may include.
header_command=$(grep -m1 -E -- " -fsyntax-only $src/core/tests/[^ ]*\.cpp$" "$check/commands.txt" \
  | sed -E 's/ -fsyntax-only [^ ]+$//')
if [ -z "$header_command" ]; then
  echo "gcc-check: no test source among the compile commands" >&2
  exit 1
fi

escape() { sed -e 's/\$/$$/g' -e 's/:/$:/g' -e 's/ /$ /g' <<<"$1"; }
{
  echo "rule check"
  echo "  command = \$cmd -MD -MT \$out -MF \$out.d && touch \$out"
  echo "  depfile = \$out.d"
  echo "  deps = gcc"
  echo "  description = gcc -fsyntax-only \$what"
  n=0
  while IFS= read -r command; do
    source=${command##* }
    n=$((n + 1))
    echo "build sources/$n.ok: check $(escape "$source")"
    echo "  cmd = ${command//\$/\$\$}"
    echo "  what = ${source#"$src"/}"
  done <"$check/commands.txt"
  while IFS= read -r header; do
    tu="headers/${header%.h}.cpp"
    mkdir -p "$check/$(dirname "$tu")"
    text="#include \"$src/$header\""
    if [ "$(cat "$check/$tu" 2>/dev/null)" != "$text" ]; then echo "$text" >"$check/$tu"; fi
    echo "build headers/${header%.h}.ok: check $(escape "$tu")"
    echo "  cmd = ${header_command//\$/\$\$} -fsyntax-only $src/$check/$tu"
    echo "  what = $header"
  done < <(git ls-files --cached --others --exclude-standard -- '*.h' | grep -v '^build/' | sort)
} >"$check/build.ninja.new"
mv "$check/build.ninja.new" "$check/build.ninja"

echo "gcc-check: $(grep -c '^build sources/' "$check/build.ninja") sources, $(grep -c '^build headers/' "$check/build.ninja") headers"
ninja -C "$check" -j "$jobs"
