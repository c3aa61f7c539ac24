#!/usr/bin/env bash
# The build's step that makes the sample data set (CMakeLists.txt: the
# archive <build>/data.ork, the data folder <build>/data/ and the staging
# folder <build>/data-stage/), through a cache: the recipe runs only when
# no earlier run made the data set from the same inputs, the recipe's
# commands, the tools' programs (their bytes) and every source file and
# folder the recipe names (their bytes). A second build of the same
# checkout whose tools and data sources did not change takes the data set
# from the cache; so does a fresh clone, once its tools come out byte for
# byte the same (today the objects of the sources that use __FILE__ hold
# the checkout's path, docs/ci.md).
#   bash scripts/data-cache.sh <source folder> <build folder> <recipe script>
# VORNA_DATA_CACHE names the cache's folder (default
# ~/.cache/vorna/data; the last 8 data sets are kept); VORNA_DATA_CACHE=off
# runs the recipe every time.
set -euo pipefail
src=$1
build=$2
recipe=$3
cache=${VORNA_DATA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vorna/data}
# What the recipe makes in the build folder: the archive, the data and
# staging folders, and the splash picture beside the program.
outputs=(data.ork data data-stage Splash.bmp)

if [ "$cache" = off ]; then exec bash "$recipe"; fi

# The inputs, one line each: the recipe without the folders' own paths,
# then the bytes' digest of every file the recipe names (a folder: each of
# its files), sorted by the names without the folders' paths.
inputs() {
  local word path
  sed -e "s|$build|<build>|g" -e "s|$src|<source>|g" "$recipe"
  grep -o "'[^']*'" "$recipe" | tr -d "'" | sort -u | while IFS= read -r word; do
    # Only absolute paths name files (a command's own words, such as
    # packtool's "build", are not read as folders of the current one).
    case $word in /*) ;; *) continue ;; esac
    case $word in
      "$build"/data.ork | "$build"/data | "$build"/data/* | "$build"/data-stage | "$build"/data-stage/* | "$build"/Splash.bmp) continue ;;
    esac
    if [ -f "$word" ]; then
      path=$word
      printf '%s %s\n' "$(sha256sum <"$path" | cut -d' ' -f1)" "$path"
    elif [ -d "$word" ]; then
      find "$word" -type f | LC_ALL=C sort | while IFS= read -r path; do
        printf '%s %s\n' "$(sha256sum <"$path" | cut -d' ' -f1)" "$path"
      done
    fi
  done | sed -e "s|$build|<build>|g" -e "s|$src|<source>|g" | LC_ALL=C sort -k2
}

# The outputs are part of the key: an entry of an older list is not taken.
key=$( (echo "outputs: ${outputs[*]}"; inputs) | sha256sum | cut -c1-24)
entry=$cache/$key.tar
cd "$build"
if [ -f "$entry" ] && rm -rf "${outputs[@]}" && tar -xf "$entry"; then
  touch data.ork
  echo "data-cache: the sample data set from the cache ($entry)"
  exit 0
fi
bash "$recipe"
if mkdir -p "$cache" 2>/dev/null && tar -cf "$entry.$$" "${outputs[@]}" 2>/dev/null && mv "$entry.$$" "$entry"; then
  # The newest 8 are kept.
  find "$cache" -maxdepth 1 -name '*.tar' -printf '%T@ %p\n' | sort -rn | tail -n +9 | cut -d' ' -f2- | xargs -r rm -f
else
  rm -f "$entry.$$"
fi
