#!/bin/bash
# Runs a content folder of tests/game/frame headless, twice, with its input
# file, and wants both runs to print the folder's expected.txt. The cursor
# case also draws into a 400 x 300 window and compares the screenshot's rows
# with expected_rows.txt: the game screen scaled into its letterbox, the
# cursor over it at the window's own pixel size.
# Usage: frame_test.sh CASE VELMORA FRAME_DIR PNG_ROWS LSAN_SUPPRESSIONS
case_name=$1
velmora=$2
folder=$3/$1
png_rows=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
export LSAN_OPTIONS="suppressions=$5:print_suppressions=0"
# strtime prints local time; the expected dates are in UTC.
export TZ=UTC
data="$XDG_DATA_HOME/Hollow Lantern/Velmora"
failures=0
fail() {
    echo "FAIL [$case_name]: $*" >&2
    failures=$((failures + 1))
}

for run in 1 2; do
    rm -rf "$XDG_DATA_HOME"
    mkdir -p "$data"
    printf 'windowSize: "{400,300}"\r\ndebugBackgroundColor: "#3366CC"\r\n' >"$data/Prefs.json"
    "$velmora" --headless --game-dir "$folder" --fixed-dt 0.016 --seed 7 --input "$folder/input.json" \
        --print-stdout --frames 100 --screenshot-at 3:"$work/shot$run.png" >"$work/out$run" 2>"$work/err$run" </dev/null
    status=$?
    [ "$status" -eq 0 ] || fail "run $run exit $status: $(tail -5 "$work/err$run")"
    diff -u "$folder/expected.txt" "$work/out$run" >&2 || fail "run $run printed differently"
done
if [ -e "$folder/expected_rows.txt" ]; then
    if python3 "$png_rows" "$work/shot1.png" >"$work/rows" 2>&1; then
        diff -u "$folder/expected_rows.txt" "$work/rows" >&2 || fail "screenshot rows differ"
    else
        fail "screenshot unreadable: $(cat "$work/rows")"
    fi
    cmp -s "$work/shot1.png" "$work/shot2.png" || fail "the two screenshots differ"
fi
[ "$failures" -eq 0 ]
