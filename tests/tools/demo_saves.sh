#!/bin/bash
# Saved games in the sample game, played from the packed archives as a
# player would.
#
#   record  plays the walkthrough with the game's milestone-save hook on
#           ("demoMilestoneSaves"), so each milestone is saved to its own
#           slot at the first moment Pell is idle; it must still print every
#           milestone and quit by itself. Its saves, output, log and last
#           frame are kept in WORK/record for the other cases.
#   resume  N: starts a fresh process with --load N and the rest of the
#           walkthrough (the events after the frame the save was written,
#           shifted to start there): it must print the milestones that came
#           after the save in the recorded run, quit by itself after the
#           credits, and end on the recorded last frame within the
#           comparison's tolerance.
#   check   --check-saves over the recorded saves: all load against the
#           game as it is; against the game's scripts changed (a function
#           renamed, a room added) every save names the missing function
#           and the run fails; a cut file is reported as broken.
#
# Usage: demo_saves.sh CASE VELMORA TOOLS_BIN GAME_DIR LSAN_SUPPRESSIONS COMPARE WORK [SLOT]
case_name=$1
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
velmora=$(absolute "$2")
tools=$(absolute "$3")
mkdir -p "$4" "$7"
game=$(absolute "$4")
compare=$(absolute "$6")
work_root=$(absolute "$7")
slot=$8
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
input=$root/content/demo/walkthrough.input
record=$work_root/record
last_frame=8000
export LSAN_OPTIONS="suppressions=$(absolute "$5"):print_suppressions=0"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL [$case_name${slot:+ $slot}]: $*" >&2
    failures=$((failures + 1))
}

# A per-user folder of our own, with Prefs.json holding the given lines.
user_folder() {
    export XDG_DATA_HOME="$1"
    data="$XDG_DATA_HOME/Hollow Lantern/Velmora"
    mkdir -p "$data/Saves"
    printf '%s\n' "${@:2}" >"$data/Prefs.json"
}

# The input's events after frame $1, moved $1 frames earlier.
shifted_input() {
    awk -v from="$1" '
        match($0, /"frame": *[0-9]+/) {
            frame = substr($0, RSTART, RLENGTH); sub(/.*: */, "", frame)
            if (frame + 0 <= from) next
            line = $0; sub(/"frame": *[0-9]+/, "\"frame\": " (frame - from), line); sub(/, *$/, "", line)
            kept[++count] = line
        }
        END {
            print "{\"events\": ["
            for (i = 1; i <= count; ++i) print kept[i] (i < count ? "," : "")
            print "]}"
        }' "$input"
}

case "$case_name" in
record)
    VELMORA_GAME_DIR=$game bash "$root/scripts/build-content.sh" "$tools" 2>"$work/content.err" ||
        { fail "content build: $(cat "$work/content.err")"; exit 1; }
    rm -rf "$record"
    mkdir -p "$record"
    user_folder "$work/user" "demoMilestoneSaves: 1" "autosaveMinutes: 0"
    (cd "$game" && "$velmora" --headless --fixed-dt 0.016 --seed 1 --print-stdout --input "$input" \
        --frames "$last_frame" --screenshot "$record/last.png" >"$record/out" 2>"$work/err" </dev/null)
    status=$?
    [ "$status" -eq 0 ] || fail "exit $status: $(grep -v '^ALSA\|^AL lib' "$work/err" | tail -5)"
    grep '^milestone: ' "$record/out" >"$work/milestones"
    diff -u "$here/demo/milestones.txt" "$work/milestones" >&2 || fail "saving changed the story's milestones"
    grep -o 'Saved the game to slot [0-9]* after frame [0-9]*' "$data/Log.txt" >"$record/saves"
    [ -s "$record/saves" ] || fail "no save was written"
    cp "$data"/Saves/*.sav "$record/" 2>/dev/null
    cat "$record/saves"
    ;;
resume)
    saved=$(grep "slot $slot after" "$record/saves" 2>/dev/null | tail -1)
    [ -n "$saved" ] || { fail "the recorded run wrote no save to slot $slot"; exit 1; }
    frame=${saved##* }
    user_folder "$work/user" "autosaveMinutes: 0"
    cp "$record/slot-$(printf %02d "$slot").sav" "$data/Saves/"
    shifted_input "$frame" >"$work/input"
    # The milestones the recorded run printed after this save was asked for.
    sed -n "/^milestone save: $slot\$/,\$p" "$record/out" | grep '^milestone: ' >"$work/expected"
    (cd "$game" && "$velmora" --headless --fixed-dt 0.016 --seed 1 --print-stdout --load "$slot" \
        --input "$work/input" --frames $((last_frame - frame)) --screenshot "$work/last.png" \
        >"$work/out" 2>"$work/err" </dev/null)
    status=$?
    [ "$status" -eq 0 ] || fail "exit $status: $(grep -v '^ALSA\|^AL lib' "$work/err" | tail -5)"
    grep '^milestone: ' "$work/out" >"$work/milestones"
    [ -s "$work/expected" ] || fail "no milestone follows the save in the recorded run"
    diff -u "$work/expected" "$work/milestones" >&2 || fail "the milestones after the restore differ"
    grep -q "Restoring the saved game" "$data/Log.txt" && fail "the restore reported: $(grep 'Restoring' "$data/Log.txt")"
    "$compare" "$record/last.png" "$work/last.png" >"$work/compare" 2>&1 ||
        fail "the last frame: $(cat "$work/compare")"
    ;;
check)
    mkdir -p "$work/saves"
    cp "$record"/*.sav "$work/saves/" || { fail "no recorded saves"; exit 1; }
    count=$(ls "$work/saves" | wc -l)
    user_folder "$work/user" "autosaveMinutes: 0"
    cp -r "$root/content/demo" "$work/game"
    (cd "$work" && "$velmora" --game-dir "$work/game" --check-saves "$work/saves" >"$work/same" 2>"$work/err" </dev/null)
    status=$?
    [ "$status" -eq 0 ] || fail "unchanged game: exit $status: $(cat "$work/same") $(tail -3 "$work/err")"
    [ "$(grep -c "	ok$" "$work/same")" -eq "$count" ] || fail "unchanged game: not every save loads: $(cat "$work/same")"
    # A game update: a function renamed and a room added.
    sed -i 's/slotClicked/inventorySlotClicked/g' "$work/game/Scripts/Interface.mossy"
    cp "$work/game/Rooms/Quay.derov" "$work/game/Rooms/Pier.derov"
    printf '\nPier <- { sheet = "Pier" }\n' >>"$work/game/Scripts/Rooms.mossy"
    sed -i 's/    defineRoom(Lamp)/    defineRoom(Lamp)\n    defineRoom(Pier)/' "$work/game/Scripts/Boot.mossy"
    head -c 200 "$work/saves/$(ls "$work/saves" | head -1)" >"$work/saves/zz-cut.sav"
    (cd "$work" && "$velmora" --game-dir "$work/game" --check-saves "$work/saves" >"$work/changed" 2>"$work/err" </dev/null)
    status=$?
    [ "$status" -eq 1 ] || fail "changed game: expected exit 1, got $status: $(tail -3 "$work/err")"
    [ "$(grep -c "	broken: missing functions: slotClicked$" "$work/changed")" -eq "$count" ] ||
        fail "changed game: every save should name slotClicked alone: $(cat "$work/changed")"
    grep -q "zz-cut.sav	broken: truncated" "$work/changed" || fail "the cut file: $(grep zz-cut "$work/changed")"
    (cd "$work" && "$velmora" --game-dir "$work/game" --check-saves "$work/no-such-folder" >/dev/null 2>"$work/err" </dev/null)
    [ $? -eq 1 ] || fail "a folder that can't be read passed"
    grep -q "can't read the folder" "$work/err" || fail "a folder that can't be read: $(tail -3 "$work/err")"
    mkdir -p "$work/empty-game"
    (cd "$work" && timeout 120 "$velmora" --game-dir "$work/empty-game" --check-saves "$work/saves" >/dev/null 2>"$work/err" </dev/null)
    [ $? -eq 1 ] || fail "no game to check against: expected exit 1"
    ;;
*)
    fail "unknown case"
    ;;
esac
[ "$failures" -eq 0 ]
