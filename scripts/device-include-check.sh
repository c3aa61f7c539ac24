#!/usr/bin/env bash
# The sound device layer (sound/device/, its tests aside) goes into the
# scenario editor on its own: its sources include only headers of core/,
# platform/ and sound/device/ itself (and system headers).
#   bash scripts/device-include-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bad=$(git ls-files --cached --others --exclude-standard -- 'sound/device/*.h' 'sound/device/*.cpp' \
  | grep -v '/tests/' \
  | xargs -r grep -H -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' \
  | grep -v -E '#[[:space:]]*include[[:space:]]*"(core|platform|sound/device)/' || true)
if [ -n "$bad" ]; then
  echo "device-include-check: sound/device/ includes only core/, platform/ and sound/device/ headers:" >&2
  echo "$bad" >&2
  exit 1
fi
echo "device-include-check: sound/device/ includes only core/, platform/ and its own headers"
