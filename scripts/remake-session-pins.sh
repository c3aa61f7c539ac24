#!/bin/bash
# Remakes the pinned record of the scripted session
# (game/tests/data/Session1.expected) from a run of the test build under a
# virtual X server. Run it only when the session's behaviour changed on
# purpose, and look at the difference before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
display=:97
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp &
xvfb=$!
trap 'kill "$xvfb"' EXIT
sleep 1
work=$(mktemp -d)
cd "$work"
DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 VORNA_REMAKE_SESSION_PINS=1 \
  "$OLDPWD/build/test/game_tests" --gtest_filter='ScriptedSessionRun.*'
cd "$OLDPWD"
rm -rf "$work"
git diff --stat game/tests/data/Session1.expected
