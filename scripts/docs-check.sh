#!/usr/bin/env bash
# Every command README.md and docs/*.md give still exists: the programs and
# scripts they run, the presets and targets they build, the options they
# pass to our programs, the test suites and benchmarks they filter for and
# the repository's files they name. Reads the code blocks (lines indented by
# four blanks) and the inline code (`...`) of the pages; needs no build.
#   bash scripts/docs-check.sh [page...]
# Exits 1 and names page and command for everything that is gone.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -gt 0 ]; then pages=("$@"); else pages=(README.md docs/*.md); fi
failures=0
fail() {
  echo "docs-check: $page: $1" >&2
  failures=$((failures + 1))
}

declare -A preset_of top_folder_of
for name in $(sed -nE 's/^ *"name": *"([^"]+)".*/\1/p' CMakePresets.json); do preset_of[$name]=1; done
fuzz_targets=$(grep -rho --include='*.cpp' 'VORNA_FUZZ_TARGET([a-z0-9_]*)' fuzz/targets | sed 's/.*(\(.*\))/\1/')
for name in $(git ls-files | sed -n 's|/.*||p' | sort -u); do top_folder_of[$name]=1; done

# The programs of ours, with the sources that hold their command lines.
declare -A program_of
program_of[Vorna]="$(echo game/*.cpp game/main/*.cpp game/startup/*.cpp)"
program_of[EmbedShaders]=tools/shaders/EmbedShaders.cpp
program_of[vorna_fuzz]=fuzz/FuzzMain.cpp
program_of[static_init_check]=core/main/StaticInitCheck.cpp
# The scenario editor, its fuzz program and its fuzz target.
program_of[Editor]="$(echo editor/main/*.cpp editor/shell/*.cpp)"
program_of[vorna_editor_fuzz]=fuzz/FuzzMain.cpp
program_of[vorna-lobbyd]="$(echo tools/lobbyd/*.cpp)"
program_of[Vorna_Trainer]="$(echo trainer/*.cpp game/*.cpp game/main/*.cpp game/startup/*.cpp)"  # -start passes the game's own
for target in $(grep -rho --include='*.cpp' 'VORNA_FUZZ_TARGET([a-z0-9_]*)' fuzz/editor | sed 's/.*(\(.*\))/\1/'); do
  program_of[fuzz_$target]=fuzz/FuzzMain.cpp
done
for target in $fuzz_targets; do program_of[fuzz_$target]=fuzz/FuzzMain.cpp; done
for source in bench/*.cpp; do program_of[$(basename "$source" .cpp)]=$source; done
for source in tools/*.cpp; do
  name=$(basename "$source" .cpp)
  program_of[$name]="$source $(echo tools/"$name"/*.cpp 2>/dev/null | grep -v '\*' || true)"
done
for folder in $(git ls-files -- '*/tests/*.cpp' | sed 's|/.*||' | sort -u); do program_of[${folder}_tests]=GTEST; done
# The desktop layer's tests (platform/wx/tests/) are a program of their own.
program_of[desktop_tests]=GTEST
# Sets `sources` to a program's sources; empty when the name is no program
# of ours.
program_sources() { sources=${program_of[$1]:-}; }

# A build target the pages may name.
known_target() {
  case $1 in
    all|vorna_data|vorna_game|vorna_platform|vorna_tools) return 0 ;;
  esac
  [ -n "${program_of[$1]:-}" ]
}

# Checks one command (a pipeline piece with its arguments).
check_command() {
  local text=$1 word program sources option name i
  local -a words
  read -r -a words <<<"$text"
  i=0
  # Leading variables, then the wrappers.
  while [ $i -lt ${#words[@]} ]; do
    word=${words[$i]}
    if [[ $word =~ ^([A-Z][A-Z0-9_]*)= ]]; then
      name=${BASH_REMATCH[1]}
      if [[ $name == VORNA_* || $name == GCC_CHECK_* || $name == ALONE_CHECK_* || $name == CI_TIME_* || $name == FUZZ_* ]] \
        && ! git grep -qF "$name" -- scripts '*.cpp' '*.h' CMakeLists.txt cmake; then
        fail "\"$text\": the variable $name is read nowhere"
      fi
      i=$((i + 1))
    elif [ "$word" = taskset ]; then
      i=$((i + 3))
    elif [ "$word" = time ]; then
      i=$((i + 1))
    elif [ "$word" = xvfb-run ]; then
      i=$((i + 1))
      while [ $i -lt ${#words[@]} ] && [[ ${words[$i]} == -* ]]; do
        if [ "${words[$i]}" = -s ]; then
          # -s "<server arguments>": up to the word that closes the quote.
          i=$((i + 1))
          while [ $i -lt ${#words[@]} ] && [[ ${words[$i]} != *\" ]]; do i=$((i + 1)); done
        fi
        i=$((i + 1))
      done
    else
      break
    fi
  done
  [ $i -lt ${#words[@]} ] || return 0
  program=${words[$i]}
  case $program in
    bash|sh)
      word=${words[$((i + 1))]:-}
      if [[ $word == scripts/* || $word == .ci/* ]] && [ ! -f "$word" ]; then fail "\"$text\": $word does not exist"; fi
      return 0 ;;
    cmake|ctest)
      for ((j = i + 1; j < ${#words[@]}; j++)); do
        word=${words[$j]}
        if [ "$word" = --preset ]; then
          name=${words[$((j + 1))]:-}
          if [ -z "${preset_of[$name]:-}" ]; then fail "\"$text\": no preset \"$name\""; fi
        elif [ "$word" = --target ]; then
          for ((k = j + 1; k < ${#words[@]}; k++)); do
            name=${words[$k]}
            if [[ $name == -* || $name == "&&" ]]; then break; fi
            if ! known_target "$name"; then fail "\"$text\": no target \"$name\""; fi
          done
        fi
      done
      return 0 ;;
  esac
  if [[ $program == build/* ]]; then
    # (Folders, the data set and placeholders are no programs.)
    if [[ $program == */ || $program == *"<"* || $program == */data || $program == */data/* \
      || $program == */data.ork || $program == */whole-logs* ]]; then return 0; fi
    local preset=${program#build/}
    preset=${preset%%/*}
    if [ -z "${preset_of[$preset]:-}" ]; then fail "\"$text\": no preset \"$preset\" makes $program"; return 0; fi
  else
    program_sources "$program"
    [ -n "$sources" ] || return 0
  fi
  name=${program##*/}
  program_sources "$name"
  if [ -z "$sources" ]; then fail "\"$text\": no program \"$name\""; return 0; fi
  for ((j = i + 1; j < ${#words[@]}; j++)); do
    option=${words[$j]}
    option=${option%%=*}
    case $option in
      --gtest_filter|--benchmark_filter)
        name=${words[$j]#*=}
        name=${name//\'/}
        name=${name//\"/}
        if [ "$option" = --gtest_filter ]; then
          name=${name%%[.*]*}
          if [ -n "$name" ] && ! git grep -qE "^(TEST|TEST_F|TEST_P|TYPED_TEST)\(${name}," -- '*/tests/*.cpp'; then
            fail "\"$text\": no test suite \"$name\""
          fi
        elif [ -n "$name" ] && ! grep -qE "BENCHMARK\([A-Za-z0-9_]*${name}" $sources; then
          fail "\"$text\": no benchmark matches \"$name\""
        fi ;;
      --gtest_*|--benchmark_*) ;;
      -[a-z]*)
        # (The startup's switch table names its switches without the dash.)
        if [ "$sources" != GTEST ] && ! grep -qF -e "\"$option\"" -e "{\"${option#-}\"," $sources; then
          fail "\"$text\": $name has no option $option"
        fi ;;
    esac
  done
}

for page in "${pages[@]}"; do
  # The commands: code block lines (continued lines joined) and inline code
  # (paragraphs joined, so that code broken over lines is whole).
  commands=$(awk '
    /^    / && !in_list { line = substr($0, 5); sub(/^ +/, "", line)
      if (pending != "") line = pending " " line
      if (line ~ /\\$/) { pending = substr(line, 1, length(line) - 1); next }
      pending = ""; print "BLOCK\t" line; next }
    { pending = "" }
    /^$/ { if (para != "") print "PARA\t" para; para = ""; next }
    { para = para " " $0 }
    END { if (para != "") print "PARA\t" para }' "$page")
  while IFS=$'\t' read -r kind line; do
    if [ "$kind" = PARA ]; then
      rest=$line
      pattern='`([^`]*)`'
      while [[ $rest =~ $pattern ]]; do
        span=${BASH_REMATCH[1]}
        rest=${rest#*"${BASH_REMATCH[0]}"}
        # A repository path named in the text.
        if [[ $span =~ ^([a-z0-9_]+)/[A-Za-z0-9_./-]*$ ]] && [ -n "${top_folder_of[${BASH_REMATCH[1]}]:-}" ] \
          && [[ $span != build/* && $span != *...* ]]; then
          [ -e "$span" ] || fail "\"$span\" does not exist"
        fi
        case $span in
          bash\ *|build/*|cmake\ *|ctest\ *|[A-Z]*=*|taskset\ *|xvfb-run\ *) ;;
          *) continue ;;
        esac
        pieces=${span//&&/$'\n'}
        while IFS= read -r piece; do check_command "$piece"; done <<<"$pieces"
      done
    else
      line=${line%%#*}
      pieces=${line//&&/$'\n'}
      pieces=${pieces//|/$'\n'}
      while IFS= read -r piece; do
        if [[ $piece =~ ^[[:space:]]*(bash|build/|cmake|ctest|[A-Z][A-Z0-9_]*=|taskset|xvfb-run|LIBGL) ]]; then
          check_command "$piece"
        else
          read -r -a words <<<"$piece"
          if [ ${#words[@]} -gt 0 ] && [ -n "${program_of[${words[0]}]:-}" ]; then check_command "$piece"; fi
        fi
      done <<<"$pieces"
    fi
  done <<<"$commands"
done
if [ "$failures" -gt 0 ]; then
  echo "docs-check: $failures command(s) or path(s) of the pages are gone" >&2
  exit 1
fi
echo "docs-check: every command and path of ${pages[*]} exists"
