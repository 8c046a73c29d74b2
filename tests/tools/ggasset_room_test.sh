#!/bin/bash
# Runs `ggasset room` from outside on room files the script writes beside a
# sheet whose frames claim the sizes the rooms need: the report's lines, the
# engine's messages on stderr, and the exit status of refused rooms.
# Usage: ggasset_room_test.sh CASE GGASSET FIXTURES_DIR
set -u

case_name=$1
TOOL=$2
# shellcheck source=tool_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/tool_test_lib.sh" "$3"

cp Props.png yard.png
cat >yard.json <<'JSON'
{"frames": {
  "bg":  {"frame": {"x":0,"y":0,"w":4,"h":4}, "sourceSize": {"w":1000,"h":480}},
  "odd": {"frame": {"x":0,"y":0,"w":4,"h":4}, "sourceSize": {"w":999,"h":480}},
  "sky": {"frame": {"x":4,"y":4,"w":4,"h":4}, "sourceSize": {"w":1200,"h":480}}
}, "meta": {"version": "1.0"}}
JSON

expect_stdout() {
    printf '%s\n' "$1" >expected
    cmp -s out expected || fail "stdout differs: $(diff out expected | head -20)"
}

case "$case_name" in
report)
    cat >Hall.derov <<'ROOM'
{"sheet": "yard", "background": "bg", "room_scale": 1, "room_bounds": "((0,0),(1000,480))",
 "layers": [{"name": "sky", "zsort": 2, "parallax": 0.5}],
 "objects": [{"name": "door", "pos": "(100,20)", "hotspot": "((0,0),(40,80))", "usepos": "(20,-10)",
              "usedir": "BACK"},
             {"name": "mat", "trigger": true, "pos": "(300,0)", "hotspot": "((0,0),(50,50))"}],
 "scaling": ["1@0", "0.5@300"],
 "ambient_light": "{0.5,0.5,0.5,1}",
 "lights": [{"id": 3, "pos": "(10,20)", "iradius": 5, "oradius": 50, "rate": 0.25}],
 "walkboxes": [{"polygon": "(0,0);(1000,0);(1000,100);(0,100)"}]}
ROOM
    run room Hall
    expect_status 0 room Hall
    expect_empty err
    expect_stdout "room Hall id 1
size 1000 480
scale 1
bounds 0 0 1000 480
camera 500 240 500 240
layer 0 bg 1000 480 parallax 1 1
layer 2 sky 1200 480 parallax 0.5 1
object door type 3 pos 100 20 zsort 20 layer 0 hotspot 100 20 140 100 use 120 10 dir 8
object mat type 5 pos 300 0 zsort 0 layer 0 hotspot 300 0 350 50 use 300 0 dir 0
zone 0 rect 0 0 0 0 bottom 1 top 0.5
ambient 0.5 0.5 0.5 1
light 3 pos 10 20 radius 5 50 rate 0.25
walkboxes 1"
    ;;
messages)
    # Defined with its messages: an odd background, a light out of range, a
    # scaling table going down.
    cat >Odd.derov <<'ROOM'
{"sheet": "yard", "background": "odd", "room_scale": 1, "room_bounds": "((0,0),(999,480))",
 "lights": [{"id": -2}], "scaling": ["1@100", "0.5@50"]}
ROOM
    run room --dir . Odd
    expect_status 0 room Odd
    expect_stderr_line "ggasset: Error in'Odd': Background image odd can't be an odd size"
    expect_stderr_line "ggasset: Warning in 'Odd.derov': Light id -2 is out of range (0 to 15)."
    expect_stderr_line "ggasset: Warning in 'Odd.derov': Sort array must go from bottom to top."
    grep -q "^size 999 480$" out || fail "size line missing: $(cat out)"
    ;;
refused)
    printf '{"background": "bg", "room_scale": 1, "room_bounds": "((0,0),(10,10))"}' >Bare.derov
    run room Bare
    expect_status 1 room Bare
    expect_empty out
    expect_stderr_line "ggasset: Error in 'Bare.derov': Key 'sheet' not found."
    run room Nowhere
    expect_status 1 room Nowhere
    expect_stderr_line "ggasset: Error in 'Nowhere.derov': File not found."
    # A background missing from its sheet, or a sheet that is not there.
    while IFS='|' read -r room sheet background; do
        printf '{"sheet": "%s", "background": "%s", "room_scale": 1, "room_bounds": "((0,0),(10,10))"}' \
            "$sheet" "$background" >"$room.derov"
        run room "$room"
        expect_status 1 room "$room"
        expect_empty out
        expect_stderr_line "ggasset: Room $room is refused: its background $background is not in sheet $sheet."
    done <<'ROOMS'
Bgless|yard|nobg
Sheetless|nosheet|bg
ROOMS
    # "Void" reads no file and has no background to miss.
    run room Void
    expect_status 0 room Void
    grep -Fxq "room Void id 1" out || fail "Void not reported: $(cat out)"
    ;;
usage)
    expect_usage_errors <<'USAGE'
room;ggasset: missing NAME;usage: ggasset room [--dir DIR] NAME
room A B;ggasset: unexpected argument B;usage: ggasset room [--dir DIR] NAME
USAGE
    ;;
esac

[ "$failures" -eq 0 ]
