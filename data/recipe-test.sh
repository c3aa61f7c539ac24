#!/bin/bash
# Follows the recipe of docs/formats.md ("Building the sample data set")
# line by line: the lines of its sh block run from the source folder with
# the build's programs on the PATH and OUT a fresh folder.
# Usage: recipe-test.sh <source folder> <folder of the build's programs>
set -euo pipefail
source_dir=$1
programs=$2
OUT=$(mktemp -d "${TMPDIR:-/tmp}/vorna_recipe.XXXXXX")
trap 'rm -rf "$OUT"' EXIT
export OUT
export PATH="$programs:$PATH"
recipe=$(awk '/^### Building the sample data set/ { inside = 1 }
              inside && /^```sh/ { block = 1; next }
              block && /^```/ { exit }
              block { print }' "$source_dir/docs/formats.md")
if [ -z "$recipe" ]; then
  echo "recipe-test: no recipe in docs/formats.md" >&2
  exit 1
fi
cd "$source_dir"
while IFS= read -r line; do
  echo "+ $line"
  eval "$line"
done <<< "$recipe"
