#!/bin/bash
# Soak runs: velmora headless on random input made from a seed. The minimal
# content must survive thousands of frames with no crash and no sanitizer
# report; the pointer scene, whose scripts print every callback, must get
# clicks, drags and keys, raise no script error, and print the same lines
# when the same seed is played again; a game with one small button that
# quits on its third click must have the button clicked (random clicks aim
# at it) and be started again after every quit, as the periodic report says.
# Usage: velmora_soak_test.sh CASE VELMORA LSAN_SUPPRESSIONS MINIMAL_DIR SCENE_DIR SOAK_GAME UI_SHEETS
case_name=$1
velmora=$2
minimal=$4
scene=$5
soak_game=$6
ui_sheets=$7
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
export LSAN_OPTIONS="suppressions=$3:print_suppressions=0"
mkdir -p "$XDG_DATA_HOME"
failures=0
fail() {
    echo "FAIL [$case_name]: $*" >&2
    failures=$((failures + 1))
}

# soak DIR SECONDS SEED OUT (frames of 0.016 s): stdout in OUT, stderr in OUT.err, status in status.
soak() {
    "$velmora" --headless --game-dir "$1" --fixed-dt 0.016 --seed "$3" --random-input "$2" --print-stdout \
        >"$4" 2>"$4.err" </dev/null
    status=$?
}

# clean OUT: exit 0, no script error, no sanitizer report.
clean() {
    [ "$status" -eq 0 ] || fail "exit $status: $(tail -5 "$1.err")"
    ! grep -q "Stack dump" "$1.err" || fail "script error: $(grep -B1 -A2 'Stack dump' "$1.err" | head -8)"
    ! grep -Eq "Sanitizer|runtime error:" "$1.err" || fail "sanitizer report: $(grep -E -A5 'Sanitizer|runtime error:' "$1.err" | head -12)"
}

case "$case_name" in
minimal)
    soak "$minimal" 48 5 "$work/out"
    clean "$work/out"
    grep -Fxq "Boot.mossy: nothing to play yet" "$work/out" || fail "the game did not boot: $(head -3 "$work/out")"
    ;;
scripts)
    # Most play is calm (a click every few seconds); seed 2 starts a wild
    # burst of drags and keys within the first 600 frames.
    soak "$scene" 9.6 2 "$work/first"
    clean "$work/first"
    for callback in "down " "up " "drag " "keyDown " "keyUp "; do
        grep -q "^$callback" "$work/first" || fail "no '$callback' callback in 600 frames"
    done
    soak "$scene" 9.6 2 "$work/second"
    clean "$work/second"
    cmp -s "$work/first" "$work/second" || fail "the same seed printed differently: $(diff "$work/first" "$work/second" | head -5)"
    soak "$scene" 9.6 4 "$work/other"
    ! cmp -s "$work/first" "$work/other" || fail "another seed printed the same lines"
    ;;
aims)
    mkdir -p "$work/game"
    cp -r "$soak_game/Scripts" "$ui_sheets" "$work/game/"
    soak "$work/game" 48 4 "$work/out"
    clean "$work/out"
    boots=$(grep -c "^boot$" "$work/out")
    quits=$(grep -c "^quitting$" "$work/out")
    [ "$boots" -ge 3 ] || fail "the game started $boots times; expected at least 3: $(head -12 "$work/out")"
    [ "$boots" -eq $((quits + 1)) ] || fail "$boots starts after $quits quits"
    last=$(grep "^soak: frame 3000," "$work/out.err")
    [[ "$last" == *"restarts $quits;"*"script heap:"* ]] || fail "the last report does not match: '$last'"
    [ "$(grep -c "^soak: frame" "$work/out.err")" -eq 1 ] || fail "expected one report in 3000 frames"
    ;;
*)
    fail "unknown case"
    ;;
esac
[ "$failures" -eq 0 ]
