#!/usr/bin/env bash
# Builds the test preset (AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
. scripts/ccache-env.sh
jobs=$(nproc)
cmake --preset test >/dev/null
cmake --build --preset test -j "$jobs"
ctest --preset test -j "$jobs" "$@"
# Every fuzz target for a short while on its seeds and saved regressions
# (clang build of the fuzz preset); a fault found fails the run.
bash scripts/fuzz.sh "${VORNA_FUZZ_SECONDS:-20}"
