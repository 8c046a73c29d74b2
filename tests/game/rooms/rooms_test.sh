#!/bin/bash
# Runs the rooms fixtures headless. Every run plays a game folder made of the
# shared world (world/SpriteSheets: the yard's sheet and room file) and a
# Boot.mossy that is world/prelude.mossy followed by the case's own script.
# Usage: rooms_test.sh CASE VELMORA ROOMS_DIR LSAN_SUPPRESSIONS
#   CASE a folder of ROOMS_DIR (Boot.mossy, expected.txt, input.json if the
#        case replays input): the scripts' print output must equal
#        expected.txt.
#   errors/FAMILY: each line of ROOMS_DIR/errors/FAMILY.txt, MESSAGE<TAB>CODE,
#        is one run whose _main sets the yard up and runs CODE: the script
#        error MESSAGE must be reported, and the thread must stop there.
case_name=$1
velmora=$2
rooms=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
export LSAN_OPTIONS="suppressions=$4:print_suppressions=0"
failures=0
fail() {
    echo "FAIL [$case_name]: $*" >&2
    failures=$((failures + 1))
}

# game SCRIPT_FILE: a fresh game folder in $work/game with that case script.
game() {
    rm -rf "$work/game" "$XDG_DATA_HOME"
    mkdir -p "$work/game/Scripts" "$XDG_DATA_HOME"
    cp -r "$rooms/world/SpriteSheets" "$work/game/"
    cat "$rooms/world/prelude.mossy" "$1" >"$work/game/Scripts/Boot.mossy"
}

# play OUT [ARGS...]: stdout in OUT, stderr in OUT.err, status in status.
play() {
    local out=$1
    shift
    "$velmora" --headless --game-dir "$work/game" --fixed-dt 0.016 --seed 7 --print-stdout "$@" \
        >"$out" 2>"$out.err" </dev/null
    status=$?
}

case "$case_name" in
errors/*)
    table="$rooms/$case_name.txt"
    [ -f "$table" ] || fail "no table $table"
    row=0
    while IFS=$'\t' read -r message code; do
        [ -z "$message" ] || [ "${message:0:1}" = "#" ] && continue
        row=$((row + 1))
        printf 'function _main() {\n    setupYard()\n    print("set up")\n    %s\n    print("not reached")\n}\n' \
            "$code" >"$work/case.mossy"
        game "$work/case.mossy"
        play "$work/out" --frames 3
        # The report is "FILE(LINE) MESSAGE" on a line of its own.
        sed -n 's/^Boot\.mossy([0-9]*) //p' "$work/out.err" >"$work/reported"
        grep -Fxq -- "$message" "$work/reported" ||
            fail "$code: expected \"$message\", reported: $(head -3 "$work/reported")"
        grep -Fxq "set up" "$work/out" || fail "$code: the yard was not set up: $(tail -3 "$work/out.err")"
        ! grep -Fq "not reached" "$work/out" || fail "$code: the script went on after the error"
    done <"$table"
    [ "$row" -gt 0 ] || fail "empty table"
    ;;
*)
    folder="$rooms/$case_name"
    game "$folder/Boot.mossy"
    if [ -f "$folder/input.json" ]; then
        play "$work/out" --input "$folder/input.json"
    else
        play "$work/out" --frames 600
    fi
    [ "$status" -eq 0 ] || fail "exit $status: $(tail -5 "$work/out.err")"
    diff -u "$folder/expected.txt" "$work/out" >&2 || fail "printed output differs"
    ;;
esac
[ "$failures" -eq 0 ]
