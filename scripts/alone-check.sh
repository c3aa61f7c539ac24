#!/usr/bin/env bash
# Every test source compiles on its own, as a build with
# -DCMAKE_UNITY_BUILD=OFF compiles it: clang's syntax check of each test
# source alone, with the test preset's flags and gtest's header precompiled
# (as the test programs precompile it). The unity build of the test preset
# and the release build's batches compile a test source after the others of
# its batch, whose includes it could lean on unnoticed; the game's own
# sources are compiled alone by g++ already (the gcc and release phases).
#   bash scripts/alone-check.sh
# ALONE_CHECK_JOBS sets how many compilations run at once (default: nproc).
# The checks are a ninja file of their own in build/alone/check/: a second
# run checks only what changed. They go through the compiler cache (ccache
# caches syntax checks and precompiled headers): a fresh clone checks only
# the text that no earlier run checked.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
build=build/alone
check=$build/check
jobs=${ALONE_CHECK_JOBS:-$(nproc)}

# The test preset configured once more without unity batches, only for its
# compile commands (nothing is built there but the checks).
cmake --preset test -B "$build" -DCMAKE_UNITY_BUILD=OFF >/dev/null
mkdir -p "$check/pch"
ninja -C "$build" -t commands \
  | grep -F -- " -c $src/" | grep -F /tests/ | grep -vF -- " -c $src/build/" \
  | sed -E -e 's/ -include-pch [^ ]+//' \
      -e 's/ -MD -MT [^ ]+ -MF [^ ]+ -o [^ ]+ -c / -fsyntax-only /' \
  | sort -u >"$check/commands.all.txt"
# The test build (its unity batches) compiles some test sources with nothing
# of another source before them: those outside any batch, and the first of
# each batch. Its compilations check those already; only the others are
# checked here.
cmake --preset test >/dev/null
{
  ninja -C build/test -t commands | grep -F -- " -c $src/" | grep -F /tests/ \
    | grep -vF -- " -c $src/build/" | sed -E 's/.* -c ([^ ]+).*/\1/'
  find build/test -path '*/Unity/unity_*.cxx' -exec sed -nE '0,/^#include "(.*)"$/s//\1/p' {} \;
} | sort -u >"$check/compiled-alone.txt"
while IFS= read -r command; do
  if ! grep -qxF -- "${command##* }" "$check/compiled-alone.txt"; then echo "$command"; fi
done <"$check/commands.all.txt" >"$check/commands.txt"
echo "alone-check: $(($(wc -l <"$check/commands.all.txt") - $(wc -l <"$check/commands.txt"))) test sources are compiled alone by the test build already"
if [ ! -s "$check/commands.txt" ]; then
  echo "alone-check: no test source among the compile commands" >&2
  exit 1
fi

# Writes a file only when its text changes (ninja then keeps what it built).
write_if_changed() {
  local old=
  if [ -f "$1" ]; then IFS= read -r -d '' old <"$1" || true; fi
  if [ "$old" != "$2"$'\n' ]; then printf '%s\n' "$2" >"$1"; fi
}
# gtest's header itself is what is precompiled: a precompiled header names
# the files it was made from, and a system header's path is the same in
# every clone (the compiler cache hands a precompiled header to another
# clone as it was made).
gtest_header=$(echo '#include <gtest/gtest.h>' | clang++-14 -x c++ -E -M - | grep -o '[^ ]*/gtest/gtest\.h' | head -1)
if [ ! -f "$gtest_header" ]; then
  echo "alone-check: gtest's header was not found" >&2
  exit 1
fi

declare -A pch_of
{
  echo "rule check"
  echo "  command = \$cmd -MD -MT \$out -MF \$out.d && touch \$out"
  echo "  depfile = \$out.d"
  echo "  deps = gcc"
  echo "  description = clang -fsyntax-only \$what"
  echo "rule pch"
  echo "  command = \$cmd -x c++-header \$in -o \$out -MD -MT \$out -MF \$out.d"
  echo "  depfile = \$out.d"
  echo "  deps = gcc"
  echo "  description = clang precompiled gtest header \$out"
  n=0
  while IFS= read -r command; do
    source=${command##* }
    flags=${command% -fsyntax-only *}
    order=
    if [[ $flags == *" -DGTEST_HAS_PTHREAD=1 "* ]]; then
      key=${pch_of[$flags]:-}
      if [ -z "$key" ]; then
        # (Named by the flags without the checkout's path: the same in
        # every clone.)
        key=$(md5sum <<<"${flags//"$src"/}" | cut -c1-12)
        pch_of[$flags]=$key
        echo "build pch/$key.pch: pch $gtest_header"
        echo "  cmd = ${flags//\$/\$\$}"
      fi
      command="$flags -include-pch $src/$check/pch/$key.pch -fsyntax-only $source"
      order=" | pch/$key.pch"
    fi
    n=$((n + 1))
    escaped=${source//\$/\$\$}
    escaped=${escaped//:/\$:}
    escaped=${escaped// /\$ }
    echo "build sources/$n.ok: check $escaped$order"
    echo "  cmd = ${command//\$/\$\$}"
    echo "  what = ${source#"$src"/}"
  done <"$check/commands.txt"
} >"$check/build.ninja.new"
mv "$check/build.ninja.new" "$check/build.ninja"
mkdir -p "$check/sources"
echo "alone-check: $(wc -l <"$check/commands.txt") test sources, each alone"
ninja -C "$check" -j "$jobs" -k 0
