#!/bin/bash
# Saved games from the scripts of small games run headless, each case in a
# per-user folder of its own. "play" starts with a damaged slot-02.sav in
# place and wants it untouched afterwards; "autosave" runs its game twice,
# the second time under another folder name, so the slot the first run
# autosaved belongs to another game.
# Usage: saves_test.sh CASE VELMORA GGASSET SAVES_DIR LSAN_SUPPRESSIONS
case_name=$1
velmora=$2
ggasset=$3
saves=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
export LSAN_OPTIONS="suppressions=$5:print_suppressions=0"
user="$XDG_DATA_HOME/Hollow Lantern/Velmora"
mkdir -p "$user/Saves"
failures=0
fail() {
    echo "FAIL [$case_name]: $*" >&2
    failures=$((failures + 1))
}

# play FOLDER OUT: stdout in OUT, stderr in OUT.err, status in status.
play() {
    "$velmora" --headless --game-dir "$1" --fixed-dt 0.016 --seed 7 --frames 2000 --print-stdout \
        >"$2" 2>"$2.err" </dev/null
    status=$?
}

# expect OUT EXPECTED: the printed output is EXPECTED.
expect() {
    [ "$status" -eq 0 ] || fail "exit $status: $(tail -5 "$1.err")"
    diff -u "$2" "$1" >&2 || fail "printed output differs"
}

case "$case_name" in
play)
    cp -r "$saves/game" "$work/game"
    mkdir -p "$work/game/Sounds"
    "$ggasset" bank build "$work/game/bank" -o "$work/game/Sounds/Saves" >"$work/bank.out" 2>&1 ||
        fail "bank build: $(cat "$work/bank.out")"
    printf 'not a saved game at all' >"$user/Saves/slot-02.sav"
    cp "$user/Saves/slot-02.sav" "$work/damaged"
    play "$work/game" "$work/out"
    expect "$work/out" "$saves/game/expected.txt"
    for line in "saveGame: slot 100 is not a slot (0 to 99)" "saveGame: slot -1 is not a slot (0 to 99)" \
        "saveGame: not now, a cutscene is running" "saveGame: not now, a dialog is running" \
        "loadGame: slot 1 can't be loaded: missing" "loadGame: slot 2 can't be loaded: not a save file"; do
        grep -Fq -- "$line" "$work/out.err" || fail "standard error lacks: $line"
    done
    cmp -s "$work/damaged" "$user/Saves/slot-02.sav" || fail "the damaged slot was changed or removed"
    [ ! -e "$user/Saves/slot-01.sav" ] || fail "slot 1 outlived deleteSave"
    ;;
autosave)
    printf '{"autosaveMinutes": 0.01}\n' >"$user/Prefs.json"
    cp -r "$saves/autosave" "$work/autosave"
    play "$work/autosave" "$work/out"
    expect "$work/out" "$saves/autosave/expected.txt"
    [ -s "$user/Saves/slot-00.sav" ] || fail "no slot-00.sav"
    cp "$user/Saves/slot-00.sav" "$work/first-autosave"
    cp -r "$saves/autosave" "$work/another"
    play "$work/another" "$work/another.out"
    [ "$status" -eq 0 ] || fail "the other game: exit $status"
    cmp -s "$work/first-autosave" "$user/Saves/slot-00.sav" || fail "the other game wrote over the first game's autosave"
    for line in "  slot 0 title 'Autosave' damaged 1 reason 'saved by another game (autosave)'" "load slot 0 0"; do
        grep -Fxq -- "$line" "$work/another.out" || fail "the other game did not print: $line"
    done
    ;;
*)
    fail "unknown case"
    ;;
esac
[ "$failures" -eq 0 ]
