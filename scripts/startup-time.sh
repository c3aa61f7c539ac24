#!/usr/bin/env bash
# Measures a first start of the release game under a virtual X server of
# its own (Xvfb, 1280 x 1024, Mesa's software renderer): from the moment the
# program is started to the splash picture, the game's window, the logo
# screen, the legal screen and the first picture of the main menu, as the
# screen shows them (a picture of the whole screen about every 0.1 s; each
# time is that of the first picture that shows the screen, so it is late by
# up to one interval). Each run starts with a fresh home, registry and save
# folder, as a user's first start does; no screen is skipped by hand.
#
#   bash scripts/startup-time.sh [runs]
#
# Prints one line a run and the medians (docs/performance.md, "Start-up").
# Needs Xvfb, ImageMagick's import and xdotool; builds the release game and
# its data set first when they are not up to date.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
for tool in Xvfb import xdotool python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "startup-time: $tool is needed" >&2
    exit 2
  fi
done
. scripts/ccache-env.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "${VORNA_JOBS:-4}" --target Vorna vorna_data >/dev/null
root=$PWD
work=$(mktemp -d)
fdfile=$work/display
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do
  if [ -s "$fdfile" ]; then break; fi
  sleep 0.05
done
export DISPLAY=":$(head -n 1 "$fdfile")" LIBGL_ALWAYS_SOFTWARE=1
python3 - "$root/build/release" "$work" "$runs" <<'EOF'
import os
import statistics
import subprocess
import sys
import time

build, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
WIDTH, HEIGHT = 1280, 1024


def shot():
    """The whole screen as rows of RGB bytes, or None."""
    data = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], capture_output=True).stdout
    return data if len(data) == WIDTH * HEIGHT * 3 else None


def pixel(data, x, y):
    if not (0 <= x < WIDTH and 0 <= y < HEIGHT):
        return (0, 0, 0)
    at = (y * WIDTH + x) * 3
    return tuple(data[at:at + 3])


def near(colour, wanted, tolerance=24):
    return all(abs(c - w) <= tolerance for c, w in zip(colour, wanted))


def main_window():
    """The game's window (the largest of the program's), or None."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], capture_output=True, text=True)
    best = None
    for wid in found.stdout.split():
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], capture_output=True, text=True)
        values = dict(line.split("=", 1) for line in geometry.stdout.split() if "=" in line)
        try:
            x, y, w, h = (int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        except (KeyError, ValueError):
            continue
        if w >= 800 and (best is None or w * h > best[2] * best[3]):
            best = (x, y, w, h)
    return best


def screen(data, window):
    """What the screen shows: "splash", "logo", "legal", "menu", "black" or
    "other"."""
    if window is None:
        # The splash window in the middle of the screen: its gold border
        # and the emblem's red shield (data/Splash.picture.txt).
        left, top = (WIDTH - 460) // 2, (HEIGHT - 336) // 2
        if near(pixel(data, left + 2, top + 2), (200, 160, 64)) and near(pixel(data, left + 112, top + 176),
                                                                         (150, 34, 30)):
            return "splash"
        return "black" if max(pixel(data, WIDTH // 2, HEIGHT // 2)) < 16 else "other"
    x, y, w, h = window
    scale_x, scale_y = w / 1280, h / 1024
    at = lambda px, py: pixel(data, x + int(px * scale_x), y + int(py * scale_y))
    # The logo screen: the shield's red field and the medallion's gold ring
    # (data/gui/Logos/TessalyScreen.gtex.picture.parts/).
    if near(at(640, 470), (150, 34, 30), 40) and near(at(640, 190), (216, 176, 64), 50):
        return "logo"
    # The main menu (data/gui/Menus/MainMenu.xml): the screen's blue and the
    # gold of its first button.
    button = at(570, 420)
    if near(at(640, 330), (24, 40, 56), 12) and button[0] > button[2] + 0x40:
        return "menu"
    samples = [at(px, py) for px in range(20, 1280, 80) for py in range(20, 1024, 80)]
    if all(max(s) < 16 for s in samples):
        # The legal screen's lines are light on black.
        lines = [at(px, py) for py in (615, 655) for px in range(140, 1140, 4)]
        return "legal" if any(min(s) > 120 for s in lines) else "black"
    return "other"


def run(number):
    home = os.path.join(work, f"home{number}")
    os.makedirs(home)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_RUNTIME_DIR=home,
               XDG_DOCUMENTS_DIR=os.path.join(home, "Documents"))
    start = time.monotonic()
    game = subprocess.Popen([os.path.join(build, "Vorna"), "-data", os.path.join(build, "data")], cwd=home, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    first, last, window = {}, {}, None
    try:
        while time.monotonic() - start < 60 and game.poll() is None:
            now = time.monotonic() - start
            data = shot()
            if data is None:
                continue
            if window is None:
                window = main_window()
                if window is not None:
                    first.setdefault("window", now)
            kind = screen(data, window)
            first.setdefault(kind, now)
            last[kind] = now
            if kind == "menu":
                break
    finally:
        game.terminate()
        try:
            game.wait(10)
        except subprocess.TimeoutExpired:
            game.kill()
            game.wait()
    return first, last


results = []
for number in range(runs):
    first, last = run(number)
    shown = lambda kind: f"{first[kind]:.2f} s" if kind in first else "never"
    # The logo stands until the legal screen comes (or, without one, until
    # its last picture).
    logo_time = first.get("legal", last.get("logo", 0.0)) - first["logo"] if "logo" in first else 0.0
    print(f"startup-time: run {number + 1}: splash {shown('splash')}, window {shown('window')}, logo {shown('logo')}"
          f" (shown {logo_time:.2f} s), legal screen {shown('legal')}, main menu {shown('menu')}")
    results.append((first, logo_time))
for kind in ("splash", "window", "logo", "legal", "menu"):
    times = [first[kind] for first, _ in results if kind in first]
    if times:
        print(f"startup-time: median {kind}: {statistics.median(times):.2f} s of {len(times)} runs")
print(f"startup-time: median logo shown: {statistics.median(t for _, t in results):.2f} s")
if any("menu" not in first for first, _ in results):
    print("startup-time: the main menu did not come within 60 s", file=sys.stderr)
    sys.exit(1)
EOF
