#!/bin/bash
# Runs velmora headless in a scratch folder whose per-user data folder
# (XDG_DATA_HOME) is also scratch, so no real preferences are touched.
# Usage: velmora_test.sh CASE VELMORA FIXTURES_DIR CONTENT_DIR
case_name=$1
TOOL=$2
fixtures=$3
content=$4
# shellcheck source=tool_test_lib.sh
source "$(dirname "$0")/tool_test_lib.sh" "$fixtures"

export XDG_DATA_HOME="$work/data"
export LSAN_OPTIONS="suppressions=$fixtures/lsan.supp:print_suppressions=0"
data="$XDG_DATA_HOME/Hollow Lantern/Velmora"
mkdir -p "$data"

expect_file_line() { # FILE TEXT : one line of FILE starts with TEXT
    grep -Fq -- "$2" "$1" 2>/dev/null || fail "$(basename "$1") lacks '$2'; it holds: $(cat "$1" 2>/dev/null)"
}

case "$case_name" in
run)
    # A 400 x 300 window shows the 1280 x 720 screen 225 pixels high; the
    # 37.5-row margins round up above (38 rows) and down below (37).
    printf 'windowSize: "{400,300}"\r\ndebugBackgroundColor: "#3366CC"\r\n' >"$data/Prefs.json"
    run --headless --frames 5 --fixed-dt 0.016 --game-dir "$content" --screenshot out.png
    expect_status 0
    expect_empty out
    expect_file_line "$data/Log.txt" "GGGraphics: Selecting OpenGL 3.3 Renderer"
    expect_file_line "$data/Prefs.json" "booted: "
    [ -s "$XDG_DATA_HOME/Hollow Lantern/TAXAESVK-KPGNARQX-BHHWLYYI/db.sqlite" ] || fail "no install identity store"
    if python3 "$fixtures/png_rows.py" out.png >rows 2>&1; then
        # A run from loose files shows the development badge 20 units in
        # from the left and below the top: 6.25 pixels at this scale.
        cat >expected_rows <<'ROWS'
400x300
0: 0-399 000000FF
38: 0-399 3366CCFF
44: 0-5 3366CCFF 6-13 E6A028FF 14-399 3366CCFF
45: 0-5 3366CCFF 6-6 E6A028FF 7-7 232E44FF 8-8 E6A028FF 9-9 232E44FF 10-10 E6A028FF 11-11 232E44FF 12-13 E6A028FF 14-399 3366CCFF
46: 0-5 3366CCFF 6-13 E6A028FF 14-399 3366CCFF
47: 0-399 3366CCFF
263: 0-399 000000FF
ROWS
        diff -u expected_rows rows >&2 || fail "screenshot rows differ"
    else
        fail "screenshot unreadable: $(cat rows)"
    fi
    ;;
quitshot)
    # Without --frames a run ends by the game's own quit, and --screenshot
    # shows the game as it quit: the background fills the letterbox.
    mkdir -p game/Scripts
    printf 'function _main() {\n    breaktime(0.1)\n    quitgame()\n}\n' >game/Scripts/Boot.mossy
    printf 'windowSize: "{400,300}"\r\ndebugBackgroundColor: "#3366CC"\r\n' >"$data/Prefs.json"
    run --headless --fixed-dt 0.016 --game-dir game --screenshot out.png
    expect_status 0
    if python3 "$fixtures/png_rows.py" out.png >rows 2>&1; then
        grep -Fxq "38: 0-399 3366CCFF" rows || fail "the game's screen is not in the picture: $(head -4 rows)"
    else
        fail "no screenshot at the quit: $(cat rows)"
    fi
    ;;
endings)
    # How a headless run ends: an error that halts the game ends it with
    # status 3 once the screenshot is written, unless --keep-going; with
    # --expect-quit only the game's own quit ends it with 0.
    # _main runs up to its first break as the game boots, before frame 1;
    # each frame then resumes it once, so the error comes in frame 3 and the
    # quit after 0.1 s in frame 7 (7 x 0.016 s is the first step past it).
    mkdir -p halts/Scripts idles/Scripts quits/Scripts
    printf 'function _main() {\n    breakhere()\n    breakhere()\n    breakhere()\n    local list = [1]\n    list[5] = 2\n}\n' \
        >halts/Scripts/Boot.mossy
    printf 'function _main() {\n    print("idle")\n}\n' >idles/Scripts/Boot.mossy
    printf 'function _main() {\n    breaktime(0.1)\n    quitgame()\n}\n' >quits/Scripts/Boot.mossy
    printf '{"events": [{"frame": 20, "type": "pointerMove", "x": 5, "y": 5}]}\n' >input.json
    # game | options | status | a line standard error must hold
    while IFS='|' read -r game options want line; do
        rm -f out.png "$data/Log.txt"
        # A halted game without a frame limit would otherwise play on for ever.
        # shellcheck disable=SC2086
        timeout 60 "$TOOL" --headless --fixed-dt 0.016 --game-dir "$game" $options </dev/null >out 2>err
        status=$?
        expect_status "$want" "$game" $options
        grep -Fq -- "$line" err || fail "$game $options: stderr lacks '$line': $(tail -5 err)"
        if [ "$want" -eq 0 ]; then
            ! grep -q "^velmora: " err || fail "$game $options: a good end said $(grep '^velmora: ' err)"
        fi
        if [[ "$options" == *--screenshot* ]]; then
            python3 "$fixtures/png_rows.py" out.png >rows 2>&1 || fail "$game $options: no screenshot: $(cat rows)"
        fi
        if [[ "$line" == "The game quit"* ]]; then
            expect_file_line "$data/Log.txt" "$line"
        fi
    done <<'CASES'
halts|--frames 10 --screenshot out.png|3|velmora: the game halted on an error at frame 3
halts|--screenshot out.png|3|velmora: the game halted on an error at frame 3
halts|--frames 10 --screenshot out.png --keep-going|0|Boot.mossy(6) Index 5 out of range.
idles|--input input.json --expect-quit|4|velmora: the input ended at frame 20 before the game quit
idles|--frames 6 --expect-quit|4|velmora: --frames ended the run at frame 6 before the game quit
idles|--input input.json|0|idle
quits|--input input.json --expect-quit|0|The game quit at frame 7.
CASES
    ;;
rmprefs)
    run --headless --rmprefs
    expect_status 1
    expect_file_line "$data/Prefs.json" "booted: "
    [ ! -e out.png ] || fail "nothing should be drawn"
    ;;
usage)
    run --help
    expect_status 0
    grep -q -- "--screenshot FILE" out || fail "--help lacks the options: $(cat out)"
    grep -q "background colour" out || fail "--help does not say what the window shows"
    run --version
    expect_status 0
    [ "$(cat out)" = "velmora 1.2.0" ] || fail "--version printed '$(cat out)'"
    expect_usage_errors <<'CASES'
--frames;velmora: --frames needs a whole number of at least 1;usage: velmora [-w|--windowed] [--rmprefs] [--game-dir DIR] [--headless] [--frames N] [--fixed-dt SEC] [--screenshot FILE] [--screenshot-at FRAME:FILE]... [--input FILE] [--random-input SECONDS] [--seed N] [--print-stdout] [--keep-going] [--expect-quit] [--load SLOT] [--check-saves DIR] [--version] [--natives] [--help]
--fixed-dt -1;velmora: --fixed-dt needs a number of seconds above 0;usage: velmora [-w|--windowed] [--rmprefs] [--game-dir DIR] [--headless] [--frames N] [--fixed-dt SEC] [--screenshot FILE] [--screenshot-at FRAME:FILE]... [--input FILE] [--random-input SECONDS] [--seed N] [--print-stdout] [--keep-going] [--expect-quit] [--load SLOT] [--check-saves DIR] [--version] [--natives] [--help]
--random-input 5 --input a.json;velmora: --random-input and --input cannot be used together;usage: velmora [-w|--windowed] [--rmprefs] [--game-dir DIR] [--headless] [--frames N] [--fixed-dt SEC] [--screenshot FILE] [--screenshot-at FRAME:FILE]... [--input FILE] [--random-input SECONDS] [--seed N] [--print-stdout] [--keep-going] [--expect-quit] [--load SLOT] [--check-saves DIR] [--version] [--natives] [--help]
CASES
    ;;
*)
    fail "unknown case"
    ;;
esac
[ "$failures" -eq 0 ]
