#!/bin/bash
# Runs ggasset from outside and checks what artists rely on: the exact lines
# on stdout, the exit status and the engine's messages on stderr.
# Usage: ggasset_test.sh CASE GGASSET FIXTURES_DIR REALWORLD_DIR
set -u

case_name=$1
TOOL=$2
realworld=$4
# shellcheck source=tool_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/tool_test_lib.sh" "$3"

expect_stdout_file() {
    cmp -s out "$1" || fail "stdout differs from $1: $(diff out "$1" | head -20)"
}

case "$case_name" in
sheet)
    # A hash-of-objects sheet with a trimmed frame, frames in byte order of
    # their names; a cocos sheet whose offsets come out in halves.
    for sheet in Props Cocos; do
        run sheet "$sheet"
        expect_status 0 sheet "$sheet"
        expect_stdout_file "$sheet.expected"
        expect_empty err
    done
    ;;
folder)
    mkdir elsewhere
    cd elsewhere || exit 1
    run sheet --dir .. Props
    expect_status 0 sheet --dir .. Props
    expect_stdout_file ../Props.expected

    # The folder given wins over a sheet of the same name in the working one.
    cp ../Cocos.png Props.png
    cp ../Cocos.json Props.json
    run sheet Props --dir ..
    expect_status 0 sheet Props --dir ..
    expect_stdout_file ../Props.expected

    run sheet --dir ../no-such-folder Props
    expect_status 1 sheet --dir ../no-such-folder Props
    expect_empty out
    grep -q "^ggasset: cannot enter ../no-such-folder: " err || fail "no message for a missing folder: $(cat err)"
    ;;
refused)
    echo "not a picture" >Broken.png
    cp Props.json Broken.json
    while IFS='|' read -r name message; do
        run sheet "$name"
        expect_status 1 sheet "$name"
        expect_empty out
        expect_stderr_line "$message"
    done <<'CASES'
Nothing|ggasset: SpriteSheet image Nothing.png can't be found.
Lonely|ggasset: SpriteSheet file Lonely.json can't be found.
Odd|ggasset: SpriteSheet Odd.json format 7 is not valid.
Broken|ggasset: SpriteSheet image Broken.png can't be found.
CASES
    expect_stderr_line "ggasset: Image 'Broken.png' could not be decoded."
    ;;
usage)
    run --help
    expect_status 0 --help
    head -n 1 out | grep -Fxq "usage: ggasset COMMAND [ARGS]" || fail "--help does not start with the usage line"
    expect_empty err
    run sheet --help
    expect_status 0 sheet --help
    head -n 1 out | grep -Fxq "usage: ggasset sheet [--dir DIR] NAME" || fail "sheet --help lacks its usage line"

    expect_usage_errors <<'CASES'
;ggasset: missing COMMAND;usage: ggasset COMMAND [ARGS]
bogus Props;ggasset: unknown command bogus;usage: ggasset COMMAND [ARGS]
sheet;ggasset: missing NAME;usage: ggasset sheet [--dir DIR] NAME
sheet Props Cocos;ggasset: unexpected argument Cocos;usage: ggasset sheet [--dir DIR] NAME
sheet --scale 2 Props;ggasset: unknown option --scale;usage: ggasset sheet [--dir DIR] NAME
sheet Props --dir;ggasset: --dir needs a folder;usage: ggasset sheet [--dir DIR] NAME
sheet --dir . --dir . Props;ggasset: more than one --dir;usage: ggasset sheet [--dir DIR] NAME
CASES
    ;;
realworld)
    if [ ! -d "$realworld" ]; then
        echo "no real-world files at $realworld; skipped"
        exit 0
    fi
    # Aseprite writes its address over http in older releases, https in newer.
    for sheet in beetle beetle13; do
        run sheet --dir "$realworld/aseprite" "$sheet"
        expect_status 0 sheet "$sheet"
        head -n 1 out | grep -Fxq "layout 5" || fail "$sheet is not read as an Aseprite sheet: $(head -n 1 out)"
        grep -Fxq "beetle 1.aseprite 64 0 128 64 0 0 64 64" out || fail "$sheet: frame 1 misread: $(cat out)"
    done
    run sheet --dir "$realworld/sheets" building1
    expect_status 0 sheet building1
    grep -Fxq "star2.png 98 95 124 125 3 1 32 32" out || fail "building1: star2 misread: $(cat out)"
    [ "$(wc -l <out)" -eq 6 ] || fail "building1: expected the layout line and 5 frames: $(cat out)"
    ;;
*)
    fail "unknown case"
    ;;
esac

[ "$failures" -eq 0 ]
