#!/bin/bash
# Saving and restoring the sample game, measured in the engine itself: the
# walkthrough is played with the game's milestone-save hook (a save at each
# milestone, as the ctest demo.saves cases do), then every save is restored
# in a fresh process with --load. The engine logs the time it took to gather
# and encode the state for each save (without the thumbnail, which is the
# window read back and scaled) and the time of each restore; this prints
# them with the file sizes.
#
# Usage: bench/save_game.sh [BUILD_DIR]   (default build-release)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build-release}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
VELMORA_GAME_DIR=$work/game bash "$root/scripts/build-content.sh" "$build/bin" >/dev/null
export XDG_DATA_HOME=$work/user
data="$XDG_DATA_HOME/Hollow Lantern/Velmora"
mkdir -p "$data"
printf 'demoMilestoneSaves: 1\nautosaveMinutes: 0\n' >"$data/Prefs.json"
(cd "$work/game" && "$build/bin/velmora" --headless --fixed-dt 0.016 --seed 1 \
    --input "$root/content/demo/walkthrough.input" --frames 8000 >/dev/null 2>&1 </dev/null)
echo "slot  state ms  state bytes  thumbnail bytes  file bytes  restore ms"
grep -o 'Saved the game to slot [0-9]* after frame [0-9]* (state [0-9.]* ms, [0-9]* bytes; thumbnail [0-9]* bytes)' \
    "$data/Log.txt" | while read -r _ _ _ _ _ slot _ _ _ _ ms _ bytes _ _ thumbnail _; do
    file=$(stat -c %s "$data/Saves/slot-$(printf %02d "$slot").sav")
    (cd "$work/game" && "$build/bin/velmora" --headless --fixed-dt 0.016 --seed 1 --load "$slot" --frames 2 \
        >/dev/null 2>&1 </dev/null)
    restore=$(grep -o "Restored the saved game of slot $slot ([0-9.]* ms)" "$data/Log.txt" | tail -1 |
        sed 's/.*(\([0-9.]*\) ms)/\1/')
    printf '%4s  %8s  %11s  %15s  %10s  %10s\n' "$slot" "${ms#(}" "$bytes" "$thumbnail" "$file" "$restore"
done
