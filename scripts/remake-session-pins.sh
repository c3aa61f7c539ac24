#!/bin/bash
# Remakes the pins of the scripted session from a run of the test build
# under a virtual X server (VORNA_SESSION_DISPLAY, else :97): its record
# (game/tests/data/Session1.expected), made by the session on the null
# device, its sound log (game/tests/data/Session1.sounds) and its pictures
# (game/tests/data/Session1.*.tga.gz), made by the same session heard
# through SDL's disk driver, which must play as on the null device (the
# test compares the two records in the same run). A picture keeps only the
# parts the test compares (the bars as drawn, the view's parts in blocks of
# 2 x 2 pixels, black elsewhere; the table of parts is in
# game/tests/ScriptedSessionTest.cpp); each must stay under 300 KB. The
# front-end tour's record (game/tests/data/Tour.expected) and its pictures
# (game/tests/data/Tour.*.tga.gz, whole or over a game only its dialogs)
# are remade in the same run, and so are the online tour's
# (game/tests/data/TourOnline.expected, TourOnline.*.tga.gz; it starts its
# own lobby service and ngircd). Run it
# only when the session's behaviour changed on purpose, and look at the
# difference (and the pictures) before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
display=${VORNA_SESSION_DISPLAY:-:97}
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp &
xvfb=$!
trap 'kill "$xvfb"' EXIT
sleep 1
work=$(mktemp -d)
cd "$work"
DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 VORNA_REMAKE_SESSION_PINS=1 \
  "$OLDPWD/build/test/game_tests" \
  --gtest_filter='ScriptedSessionRun.TheSkirmishFromTheMenuSavesLoadsAndReplaysAsPinned:ScriptedSessionRun.TheFrontEndTourReachesItsScreensAsPinned:ScriptedSessionRun.TheOnlineTourReachesItsScreensAsPinned'
cd "$OLDPWD"
rm -rf "$work"
git diff --stat game/tests/data/Session1.expected game/tests/data/Session1.sounds game/tests/data/Session1.*.tga.gz \
  game/tests/data/Tour.expected game/tests/data/Tour.*.tga.gz game/tests/data/TourOnline.expected \
  game/tests/data/TourOnline.*.tga.gz
for picture in game/tests/data/Session1.*.tga.gz game/tests/data/Tour.*.tga.gz game/tests/data/TourOnline.*.tga.gz; do
  if [ "$(stat -c %s "$picture")" -ge 300000 ]; then
    echo "remake-session-pins: $picture is 300 KB or more: keep smaller parts of it" >&2
    exit 1
  fi
done
