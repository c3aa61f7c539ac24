#!/usr/bin/env bash
# Builds the optimised game and runs it on the sample data set.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
. scripts/ccache-env.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
exec build/release/Vorna "$@"
