#!/bin/bash
# Installs what is missing, builds the optimised game and its content, and
# plays the sample game, "The Keeper's Light", from its packed archives in
# build/game/. With a display the game opens in a window; without one the
# walkthrough is replayed headless and a few screenshots are written.
# Extra arguments go to velmora.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target velmora gencontent ggasset mossy devira
bash scripts/build-content.sh "$root/build-release/bin"
cd "$root/build/game"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build-release/bin/velmora" -w "$@"
fi
shots="$root/build/screenshots"
mkdir -p "$shots"
echo "No display found: replaying the walkthrough headless (about 100 seconds of play)."
args=()
for frame in 200 1449 3440 4600 5600 6000; do
  args+=(--screenshot-at "$frame:$shots/frame-$frame.png")
done
"$root/build-release/bin/velmora" --headless --fixed-dt 0.016 --seed 1 --print-stdout \
  --input "$root/content/demo/walkthrough.input" "${args[@]}" "$@" 2>"$shots/velmora.log"
echo "Screenshots of the replay are in $shots/ (the log is $shots/velmora.log)."
