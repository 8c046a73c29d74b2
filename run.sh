#!/bin/bash
# Installs what is missing, builds and starts the game. With a display the
# game opens in a window; without one it runs headless for a few seconds and
# writes a screenshot of its last frame. Until the sample game exists it runs
# the minimal content folder. Extra arguments go to velmora.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target velmora
# The OpenGL driver stays loaded to the end on purpose; see the suppressions.
export LSAN_OPTIONS="suppressions=$PWD/tests/tools/velmora/lsan.supp:print_suppressions=0"
content="$PWD/content/minimal"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/velmora -w --game-dir "$content" "$@"
fi
screenshot="$PWD/build/velmora-headless.png"
echo "No display found: running headless for 300 frames (about 5 seconds)."
build/bin/velmora --headless --frames 300 --game-dir "$content" --screenshot "$screenshot" "$@"
echo "Screenshot of the last frame: $screenshot"
