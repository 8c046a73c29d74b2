#!/bin/bash
# Runs a content folder of tests/game/scene headless with its recorded input
# and compares the scripts' print output with the folder's expected.txt.
# The replay case runs one folder twice and wants identical output and
# identical screenshots; the badinput case wants a malformed input file
# refused before the run.
# Usage: scene_test.sh CASE VELMORA SCENE_DIR LSAN_SUPPRESSIONS
case_name=$1
velmora=$2
scenes=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
export LSAN_OPTIONS="suppressions=$4:print_suppressions=0"
mkdir -p "$XDG_DATA_HOME"
failures=0
fail() {
    echo "FAIL [$case_name]: $*" >&2
    failures=$((failures + 1))
}

# play FOLDER OUT [ARGS...]: stdout in OUT, stderr in OUT.err, status in status.
play() {
    local folder=$1 out=$2
    shift 2
    "$velmora" --headless --game-dir "$scenes/$folder" --fixed-dt 0.016 --seed 7 \
        --input "$scenes/$folder/input.json" --print-stdout "$@" >"$out" 2>"$out.err" </dev/null
    status=$?
}

case "$case_name" in
replay)
    play pointer "$work/first" --screenshot-at 5:"$work/a5.png" --screenshot-at 20:"$work/a20.png"
    [ "$status" -eq 0 ] || fail "first run exit $status: $(tail -5 "$work/first.err")"
    play pointer "$work/second" --screenshot-at 5:"$work/b5.png" --screenshot-at 20:"$work/b20.png"
    [ "$status" -eq 0 ] || fail "second run exit $status"
    cmp -s "$work/first" "$work/second" || fail "the two runs printed differently"
    for frame in 5 20; do
        [ -s "$work/a$frame.png" ] || fail "no screenshot of frame $frame"
        cmp -s "$work/a$frame.png" "$work/b$frame.png" || fail "screenshots of frame $frame differ"
    done
    ;;
badinput)
    printf '{"events": [{"frame": 1, "type": "quit"}, {"frame": 2, "type": "pointerDown", "x": 1, "y": 2}]}' \
        >"$work/bad.json"
    "$velmora" --headless --game-dir "$scenes/pointer" --input "$work/bad.json" >"$work/out" 2>"$work/err" </dev/null
    status=$?
    [ "$status" -eq 2 ] || fail "exit $status, expected 2"
    grep -Fxq "velmora: $work/bad.json: event 1 needs a number \"button\"" "$work/err" ||
        fail "stderr: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "stdout should be empty"
    [ ! -e "$XDG_DATA_HOME/Hollow Lantern/Velmora/Log.txt" ] || fail "the run started"
    ;;
*)
    play "$case_name" "$work/out"
    # A folder whose scripts end on an error on purpose holds the status of
    # a halted game (3) in status.txt.
    expected_status=0
    [ ! -f "$scenes/$case_name/status.txt" ] || expected_status=$(cat "$scenes/$case_name/status.txt")
    [ "$status" -eq "$expected_status" ] ||
        fail "exit $status, expected $expected_status: $(tail -5 "$work/out.err")"
    diff -u "$scenes/$case_name/expected.txt" "$work/out" >&2 || fail "printed output differs"
    # A folder's stderr.txt lists texts the run must write to standard error.
    if [ -f "$scenes/$case_name/stderr.txt" ]; then
        while IFS= read -r line; do
            grep -Fq -- "$line" "$work/out.err" || fail "standard error lacks: $line"
        done <"$scenes/$case_name/stderr.txt"
    fi
    ;;
esac
[ "$failures" -eq 0 ]
