#!/usr/bin/env bash
# gcc's check of the code without building it (the test build uses clang;
# both compilers must accept the code):
# - every source of the checkout that the gcc preset compiles (game,
#   platform, tools, tests, fuzz targets, benchmarks) with -fsyntax-only,
#   each on its own;
# - every header on its own, in a translation unit that includes nothing
#   else, so that each header includes what it uses: a translation unit of
#   its own, or a source compiled alone that includes it first (after
#   comments only; its own .cpp, mostly), whose compilation checks the same.
#   bash scripts/gcc-check.sh
# GCC_CHECK_JOBS sets how many compilations run at once (default: nproc).
# GCC_CHECK_SKIP names a file of source paths (one a line, absolute) that g++
# compiles elsewhere in the same run (scripts/test.sh: the release build);
# those are left out here. GCC_CHECK_ALONE names those of them that g++
# compiles alone with nothing included before the source's own text: the
# header such a source includes first is checked by that compilation.
# The checks are a ninja file of their own in build/gcc/check/: a second run
# checks only what changed; through the compiler cache (ccache caches syntax
# checks), a fresh clone checks only the text that no earlier run checked.
# Nearly all of a test source's time is gtest's header, so a test source is
# checked with gtest's header precompiled (with exactly its flags: one
# precompiled header per set of flags) and included first;
# -Werror=invalid-pch refuses a precompiled header gcc cannot use, and the
# script checks once (-H) that gcc reads the precompiled one. Headers are
# checked without it, so that each includes gtest itself where it uses it,
# except those that include gtest's or gmock's header themselves (the
# tests' fixtures): they read the same text, only before their other
# includes.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
build=build/gcc
check=$build/check
jobs=${GCC_CHECK_JOBS:-$(nproc)}

cmake --preset gcc >/dev/null
mkdir -p "$check/headers"

# The compile commands of the gcc preset, for the sources of the checkout
# (generated sources need a build), without the object file. They keep the
# compiler cache, which caches syntax checks and precompiled headers too: a
# check of unchanged text, in this checkout or a fresh clone of it, costs a
# look-up.
# The editor's library compiles the game's sources a second time with
# VORNA_EDITOR_BUILD=1; its variant points are `if constexpr` branches that
# the game's compilation checks already, so only the editor's own sources
# are checked with the definition.
ninja -C "$build" -t commands \
  | grep -F -- " -c $src/" | grep -vF -- " -c $src/build/" \
  | awk -v editor=" -c $src/editor/" '!/-DVORNA_EDITOR_BUILD=1 / || index($0, editor)' \
  | sed -E -e 's/ -Winvalid-pch -include [^ ]*cmake_pch\.hxx//' \
      -e 's/ -MD -MT [^ ]+ -MF [^ ]+ -o [^ ]+ -c / -fsyntax-only /' \
  | sort -u >"$check/commands.txt"

# Headers are checked with the flags of a test source of the game (the
# longest: its include folders reach everything a header may include),
# taken before the skip list below leaves out the test sources. The desktop
# layer (platform/wx/) is the one part that sees wxWidgets, and nothing of
# the game sees it: its headers take the flags of its own tests. (The
# editor's tests see it too, and the editor's build: not theirs; the
# trainer's tests see it and none of the game's libraries.)
longest_test_command() {
  grep -E -- " -fsyntax-only $src/$1[^ ]*/tests/[^ ]*\.cpp$" "$check/commands.txt" \
    | { if [ -n "${2:-}" ]; then grep -vE -- " -fsyntax-only $src/($2)"; else cat; fi; } \
    | grep -vF -- "-DVORNA_EDITOR_BUILD=1" \
    | sed -E 's/ -fsyntax-only [^ ]+$//' | awk '{ print length($0) "\t" $0 }' | sort -t$'\t' -k1,1nr \
    | sed -n '1s/^[^\t]*\t//p'
}
header_command=$(longest_test_command "" "platform/wx/|trainer/")
desktop_header_command=$(longest_test_command "platform/wx" || true)
if [ -z "$header_command" ]; then
  echo "gcc-check: no test source among the compile commands" >&2
  exit 1
fi

if [ -n "${GCC_CHECK_SKIP:-}" ]; then
  awk 'NR == FNR { skip[$0] = 1; next } !($NF in skip)' "$GCC_CHECK_SKIP" "$check/commands.txt" \
    >"$check/commands.kept"
  echo "gcc-check: $(($(wc -l <"$check/commands.txt") - $(wc -l <"$check/commands.kept"))) sources left to the release build"
  mv "$check/commands.kept" "$check/commands.txt"
fi

# The writing of the ninja file below runs once per source and header: it
# uses the shell's own words only (a process started per item cost about a
# minute and a half of a 2-core run).
# Sets `escaped` to a path as ninja reads it.
escape() {
  escaped=${1//\$/\$\$}
  escaped=${escaped//:/\$:}
  escaped=${escaped// /\$ }
}
# Writes a file only when its text changes (ninja then keeps what it built).
write_if_changed() {
  local old=
  if [ -f "$1" ]; then IFS= read -r -d '' old <"$1" || true; fi
  if [ "$old" != "$2"$'\n' ]; then printf '%s\n' "$2" >"$1"; fi
}

# Sets `first_included` to the header that a source's first line of code
# includes with quotes (#include "folder/Name.h"), after blank lines and //
# comments; empty when that line is anything else.
first_include() {
  local line
  first_included=
  # (A generated source does not exist before the build.)
  if [ ! -f "$1" ]; then return; fi
  while IFS= read -r line || [ -n "$line" ]; do
    line=${line#"${line%%[![:space:]]*}"}
    if [ -z "$line" ]; then continue; fi
    if [[ $line == //* ]]; then
      # A comment continued onto the next line: stop, unsure.
      if [[ $line == *\\ ]]; then return; fi
      continue
    fi
    if [[ $line =~ ^#[[:space:]]*include[[:space:]]*\"([^\"]+)\"[[:space:]]*(//.*)?$ ]]; then
      first_included=${BASH_REMATCH[1]}
    fi
    return
  done <"$1"
}
# True when a file includes gtest's or gmock's header itself, outside any
# conditional compilation.
includes_gtest() {
  local line
  has_conditionals "$1" && return 1
  while IFS= read -r line || [ -n "$line" ]; do
    if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(gtest/gtest|gmock/gmock)\.h\> ]]; then
      return 0
    fi
  done <"$1"
  return 1
}
# True when a file has a line of conditional compilation.
has_conditionals() {
  local line
  while IFS= read -r line || [ -n "$line" ]; do
    if [[ $line =~ ^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif|elifdef|elifndef)([^a-z]|$) ]]; then
      return 0
    fi
  done <"$1"
  return 1
}

declare -A pch_done pch_key
pch_probe=
# Sets `pch` to gtest's precompiled header for exactly these flags; the
# first call for a set of flags writes its build statement.
gtest_pch() {
  local flags=$1
  # (`key` too: the probe below names it.)
  key=${pch_key[$flags]:-}
  if [ -z "$key" ]; then
    # (Named by the flags without the checkout's path: the same in every
    # clone, as the cache finds it.)
    key=$(md5sum <<<"${flags//"$src"/}" | cut -c1-12)
    pch_key[$flags]=$key
  fi
  pch=pch/$key/gtest.h
  if [ -z "${pch_done[$key]:-}" ]; then
    pch_done[$key]=1
    mkdir -p "$check/pch/$key"
    write_if_changed "$check/$pch" "#include <gtest/gtest.h>"
    echo "build $pch.gch: pch $pch"
    echo "  cmd = ${flags//\$/\$\$}"
  fi
}
{
  echo "rule check"
  echo "  command = \$cmd -MD -MT \$out -MF \$out.d && touch \$out"
  echo "  depfile = \$out.d"
  echo "  deps = gcc"
  echo "  description = gcc -fsyntax-only \$what"
  echo "rule pch"
  echo "  command = \$cmd -x c++-header \$in -o \$out -MD -MT \$out -MF \$out.d"
  echo "  depfile = \$out.d"
  echo "  deps = gcc"
  echo "  description = gcc precompiled header \$out"
  n=0
  plain_sources=()
  while IFS= read -r command; do
    source=${command##* }
    what=${source#"$src"/}
    n=$((n + 1))
    out=sources/$n.ok
    order=
    # The sources that use gtest (its usage requirements define
    # GTEST_HAS_PTHREAD).
    if [[ $command == *" -DGTEST_HAS_PTHREAD=1 "* ]]; then
      flags=${command% -fsyntax-only *}
      gtest_pch "$flags"
      command="$flags -include $src/$check/$pch -Werror=invalid-pch -fsyntax-only $source"
      order=" | $pch.gch"
      if [ -z "$pch_probe" ]; then pch_probe="$key $command"; fi
    fi
    # A source compiled alone with nothing included before its own text
    # checks the header it includes first alone too (see below).
    if [[ $command != *" -include "* ]]; then plain_sources+=("$source"); fi
    escape "$source"
    echo "build $out: check $escaped$order"
    echo "  cmd = ${command//\$/\$\$}"
    echo "  what = $what"
  done <"$check/commands.txt"
  mapfile -t headers < <(git ls-files --cached --others --exclude-standard -- '*.h' | grep -v '^build/' | sort)
  declare -A header_folders=()
  for header in "${headers[@]}"; do
    tu="headers/${header%.h}.cpp"
    header_folders[$check/${tu%/*}]=1
  done
  if [ ${#header_folders[@]} -gt 0 ]; then mkdir -p "${!header_folders[@]}"; fi
  # The headers that a source compiled alone by g++ includes first (after
  # comments only): that compilation is the header's own check, the header
  # compiled alone at the start of a translation unit, so it is not repeated
  # here. The sources: those checked alone above without a forced include,
  # and those of GCC_CHECK_ALONE. A header with conditional compilation
  # (#if, #ifdef, ...) is always checked here, with the flags of the header
  # checks, since the other compilation's macros differ.
  declare -A covered=()
  if [ -n "${GCC_CHECK_ALONE:-}" ]; then
    while IFS= read -r source; do plain_sources+=("$source"); done <"$GCC_CHECK_ALONE"
  fi
  for source in "${plain_sources[@]}"; do
    first_include "$source"
    if [ -n "$first_included" ] && [ -f "$src/$first_included" ] \
      && [ ! -e "${source%/*}/$first_included" ] && ! has_conditionals "$src/$first_included"; then
      covered[$first_included]=$source
    fi
  done
  covered_count=0
  gtest_headers=0
  for header in "${headers[@]}"; do
    if [ -n "${covered[$header]:-}" ]; then
      covered_count=$((covered_count + 1))
      continue
    fi
    tu="headers/${header%.h}.cpp"
    # (By its path in the checkout, found through -I: the text is the same
    # in every clone, as the cache compares it.)
    write_if_changed "$check/$tu" "#include \"$header\""
    escape "$tu"
    # A header that includes gtest itself (a test fixture) reads it from the
    # precompiled header: the same text, only before its other includes.
    base_command=$header_command
    if [ "${header#platform/wx/}" != "$header" ]; then
      # (Without wxWidgets the desktop layer is not built, nor checked.)
      [ -n "$desktop_header_command" ] || continue
      base_command=$desktop_header_command
    fi
    command="$base_command"
    order=
    if includes_gtest "$src/$header"; then
      gtest_pch "$base_command"
      command+=" -include $src/$check/$pch -Werror=invalid-pch"
      order=" | $pch.gch"
      gtest_headers=$((gtest_headers + 1))
    fi
    echo "build headers/${header%.h}.ok: check $escaped$order"
    echo "  cmd = ${command//\$/\$\$} -fsyntax-only $src/$check/$tu"
    echo "  what = $header"
  done
} >"$check/build.ninja.new"
mv "$check/build.ninja.new" "$check/build.ninja"

echo "gcc-check: $(grep -c '^build sources/' "$check/build.ninja") sources alone, $(grep -c '^build headers/' "$check/build.ninja") headers alone ($gtest_headers of them with gtest precompiled), $covered_count headers checked first in a source of their own"
ninja -C "$check" -j "$jobs"

# gcc falls back to the header's text without a word when it finds no usable
# precompiled header: make sure it reads the precompiled one ("! <file>.gch"
# in -H's list of headers).
if [ -n "$pch_probe" ]; then
  key=${pch_probe%% *}
  # (Compiled again without the cache, which would answer the output of
  # an earlier compilation.)
  probe=${pch_probe#* }
  headers=$(sh -c "${probe#*ccache } -H" 2>&1)
  if ! grep -qF -- "! $src/$check/pch/$key/gtest.h.gch" <<<"$headers"; then
    echo "gcc-check: gcc does not use the precompiled gtest header" >&2
    exit 1
  fi
fi
