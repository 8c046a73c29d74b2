#!/bin/bash
# Runs `ggasset anim` from outside: the exact lines for each animation file
# layout, the engine's messages and exit status for files it refuses, and
# the real Aseprite exports, which must load.
# Usage: ggasset_anim_test.sh CASE GGASSET FIXTURES_DIR REALWORLD_DIR
set -u

case_name=$1
TOOL=$2
realworld=$4
# shellcheck source=tool_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/tool_test_lib.sh" "$3"

expect_stdout() {
    printf '%s\n' "$1" >expected
    cmp -s out expected || fail "stdout differs: $(diff out expected | head -20)"
}

case "$case_name" in
layouts)
    # The engine layout: layers with their own rates and flags, an animation
    # read as its own layer, a sheet named by the file and a missing frame
    # (a costume keeps it as an empty frame and names it in a warning).
    cat >hero.json <<'JSON'
{"sheet": "Props", "animations": [
  {"name": "walk", "fps": 12, "layers": [
     {"name": "body", "fps": 6, "flags": 3, "loop": true, "frames": ["door", "sign_en", "null"]},
     {"name": "mouth", "frames": ["Door"]}]},
  {"name": "idle", "frames": ["door", "missing"], "triggers": ["cough"]},
  {"name": "empty", "layers": []}]}
JSON
    run anim hero.json
    expect_status 0 anim hero.json
    expect_stderr_line "ggasset: Costume hero.json: image missing not found in sheet Props; the frame is left empty."
    expect_stdout "walk layers=2 frames=3 fps=6 loop=1
  body frames=3 hidden=0 flags=3
  mouth frames=1 hidden=0 flags=0
idle layers=1 frames=2 fps=15 loop=0
  idle frames=2 hidden=0 flags=0
empty layers=0 frames=0 fps=15 loop=0"

    # Flat Aseprite: tags from "meta" when the file has "frames"; a tag that
    # runs backwards is refused by name and the others load.
    cat >flat.json <<'JSON'
{"frames": {}, "meta": {"frameTags": [
  {"name": "walk_loop", "from": 2, "to": 5}, {"name": "bad", "from": 4, "to": 1}, {"name": "idle", "from": 0, "to": 0}]}}
JSON
    run anim flat.json
    expect_status 0 anim flat.json
    expect_stdout "walk_loop layers=1 frames=4 fps=15 loop=1
  null frames=4 hidden=0 flags=0
idle layers=1 frames=1 fps=15 loop=0
  null frames=1 hidden=0 flags=0"
    expect_stderr_line "ggasset: Animation tag bad in flat.json has frames 4 to 1; skipped."

    # Layered Aseprite: one layer per "group" member, in file order.
    mkdir -p sub
    cat >sub/layered.json <<'JSON'
{"aselayeranims": {"layers": [{"name": "arm", "group": "g"}, {"name": "back"}, {"name": "head", "group": "g"}],
                   "frameTags": [{"name": "wave", "from": 3, "to": 4}]}}
JSON
    run anim --dir sub layered.json
    expect_status 0 anim --dir sub layered.json
    expect_empty err
    expect_stdout "wave layers=2 frames=2 fps=15 loop=0
  arm frames=2 hidden=0 flags=0
  head frames=2 hidden=0 flags=0"
    ;;
refused)
    echo '[1, 2]' >list.json
    echo '{"sheet": "Props", "animations": [{"name": "walk", "layers": [{"name": "body"}]}]}' >noframes.json
    echo '{"animations": [{"name": "idle", "frames": ["door"]}]}' >nosheet.json
    while IFS='|' read -r file message; do
        run anim "$file"
        expect_status 1 anim "$file"
        expect_empty out
        expect_stderr_line "$message"
    done <<'CASES'
nothing.json|ggasset: Failed to create GGDictionary from packed file nothing.json ()
list.json|ggasset: Animation file list.json is not an object.
noframes.json|ggasset: Animation walk has a layer without frames.
nosheet.json|ggasset: Animation idle has no sheet.
CASES
    run anim --help
    expect_status 0 anim --help
    head -n 1 out | grep -Fxq "usage: ggasset anim [--dir DIR] FILE" || fail "anim --help lacks its usage line"
    run anim hero.json extra.json
    expect_status 2 anim hero.json extra.json
    expect_stderr_line "ggasset: unexpected argument extra.json"
    ;;
realworld)
    if [ ! -d "$realworld" ]; then
        echo "no real-world files at $realworld; skipped"
        exit 0
    fi
    for file in 0123456789 beetle beetle13 witch you; do
        run anim --dir "$realworld/aseprite" "$file.json"
        expect_status 0 anim "$file.json"
        expect_empty err
    done
    # The last run was you.json: two tags of two frames.
    expect_stdout "idle layers=1 frames=2 fps=15 loop=0
  null frames=2 hidden=0 flags=0
walk layers=1 frames=2 fps=15 loop=0
  null frames=2 hidden=0 flags=0"
    run anim --dir "$realworld/aseprite" witch.json
    grep -Fxq "attack_heavy layers=1 frames=41 fps=15 loop=0" out || fail "witch: attack_heavy misread: $(cat out)"
    [ "$(grep -c '^[^ ]' out)" -eq 13 ] || fail "witch: expected 13 animations: $(cat out)"
    ;;
*)
    fail "unknown case"
    ;;
esac

[ "$failures" -eq 0 ]
