#!/bin/bash
# Builds the sample game's content and packs it as a shipped game has it:
#   1. gencontent draws the art and font and synthesises the sounds into
#      content/demo/SpriteSheets, Fonts and Sounds (generated, not committed);
#   2. the TrueType fonts come from Debian's fonts-dejavu-core, their licence
#      beside them;
#   3. `ggasset bank build` makes MasterBank.bank and MasterBank.strings.bank
#      (in build/content, with the bundle, and a copy in Sounds/_Desktop for
#      runs on the loose files);
#   4. `mossy compile` turns content/demo/Scripts into the bundle Velmora.moss;
#   5. `devira pack` writes build/game/Velmora.devira1 (scripts, rooms, text,
#      dialogs), .devira2 (pictures and fonts) and .devira3 (sound banks).
# Each step runs only when its inputs are newer than its outputs, so a second
# run with nothing changed does nothing.
# Usage: scripts/build-content.sh [TOOLS_BIN_DIR] (default build/bin)
# VELMORA_GAME_DIR names the folder of the archives (default build/game); the
# bundle and the banks are made in the folder "content" beside it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
demo=$root/content/demo
game=${VELMORA_GAME_DIR:-$root/build/game}
game=$(mkdir -p "$game" && cd "$game" && pwd)
work=$(dirname "$game")/content # the bundle, the banks and the generator's stamp
fonts=/usr/share/fonts/truetype/dejavu

for tool in gencontent ggasset mossy devira; do
    [ -x "$bin/$tool" ] || { echo "build-content: $bin/$tool is missing; build the tools first" >&2; exit 1; }
done
mkdir -p "$game" "$work"

# newer OUT INPUT... : true when OUT is missing or any input (file or folder
# contents) is newer than it.
newer() {
    local out=$1
    shift
    [ -e "$out" ] || return 0
    [ -n "$(find "$@" -newer "$out" -print -quit 2>/dev/null)" ]
}

stamp=$work/generated.stamp
if newer "$stamp" "$bin/gencontent"; then
    echo "build-content: generating art, font and sounds" >&2
    "$bin/gencontent" "$demo" >/dev/null
    touch "$stamp"
fi

for face in DejaVuSans.ttf DejaVuSansMono.ttf; do
    [ -f "$fonts/$face" ] || { echo "build-content: $fonts/$face is missing (package fonts-dejavu-core)" >&2; exit 1; }
done
# The debug console looks for DroidSansMono.ttf; any monospaced face will do.
newer "$demo/Fonts/DejaVuSans.ttf" "$fonts/DejaVuSans.ttf" && cp "$fonts/DejaVuSans.ttf" "$demo/Fonts/"
newer "$demo/Fonts/DroidSansMono.ttf" "$fonts/DejaVuSansMono.ttf" &&
    cp "$fonts/DejaVuSansMono.ttf" "$demo/Fonts/DroidSansMono.ttf"
newer "$demo/Fonts/DejaVu-LICENSE.txt" /usr/share/doc/fonts-dejavu-core/copyright &&
    cp /usr/share/doc/fonts-dejavu-core/copyright "$demo/Fonts/DejaVu-LICENSE.txt"

# The banks are built beside the bundle and copied into Sounds/_Desktop,
# where a run on the loose files (`--game-dir content/demo`) looks for them.
banks=$work
if newer "$banks/MasterBank.strings.bank" "$demo/Sounds/bank.json" "$demo/Sounds"/*.wav; then
    "$bin/ggasset" bank build "$demo/Sounds" -o "$banks/MasterBank" >&2
fi
mkdir -p "$demo/Sounds/_Desktop"
for bank in MasterBank.bank MasterBank.strings.bank; do
    if newer "$demo/Sounds/_Desktop/$bank" "$banks/$bank"; then cp "$banks/$bank" "$demo/Sounds/_Desktop/"; fi
done

# Imports are found beside Boot.mossy, so the compile runs in that folder.
if newer "$work/Velmora.moss" "$demo/Scripts" "$bin/mossy"; then
    (cd "$demo/Scripts" && "$bin/mossy" compile Boot.mossy -o "$work/Velmora.moss.new" 2>/dev/null) ||
        { (cd "$demo/Scripts" && "$bin/mossy" check Boot.mossy); exit 1; }
    mv "$work/Velmora.moss.new" "$work/Velmora.moss"
fi

pack() {
    local archive=$game/$1
    shift
    if newer "$archive" "$@"; then
        "$bin/devira" pack "$archive" "$@" --guid velmora-demo
    fi
}
pack Velmora.devira1 "$work/Velmora.moss" "$demo/Rooms" "$demo/Text" "$demo/Dialogs"
pack Velmora.devira2 "$demo/SpriteSheets" "$demo/Fonts"
pack Velmora.devira3 "$banks/MasterBank.bank" "$banks/MasterBank.strings.bank"
echo "build-content: the game is in $game" >&2
