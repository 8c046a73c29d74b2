#!/bin/bash
# What `velmora --natives` promises editors and documentation generators,
# and that docs/script-api.md is what the generator makes of it today.
# Usage: script_api_test.sh CASE VELMORA SOURCE_DIR
#   natives: the listing's form, order and contents, with no window, no
#            script and no per-user files;
#   page:    tools/script_api_doc.py --check against the committed page.
case_name=$1
velmora=$2
source_dir=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_DATA_HOME"
failures=0
fail() {
    echo "FAIL [$case_name]: $*" >&2
    failures=$((failures + 1))
}

case "$case_name" in
natives)
    SDL_VIDEODRIVER=dummy "$velmora" --natives >"$work/out" 2>"$work/err" </dev/null
    status=$?
    [ "$status" -eq 0 ] || fail "exit $status: $(head -5 "$work/err")"
    [ ! -s "$work/err" ] || fail "stderr not empty: $(head -5 "$work/err")"
    [ -z "$(ls -A "$XDG_DATA_HOME")" ] || fail "the run made per-user files: $(find "$XDG_DATA_HOME")"
    # Four tab-separated fields a line, counts that are whole numbers with
    # MIN <= MAX, each name once.
    awk -F'\t' 'NF != 4 || $2 !~ /^[0-9]+$/ || $3 !~ /^[0-9]+$/ || $2 + 0 > $3 + 0 {
                    print "bad line " NR ": " $0; bad = 1 }
                seen[$1]++ == 1 { print "listed twice: " $1; bad = 1 }
                END { exit bad }' "$work/out" >&2 || fail "malformed listing"
    line_of() { awk -F'\t' -v name="$1" '$1 == name { print NR; exit }' "$work/out"; }
    # Rows exactly as registered: a shared usage key, a native without a
    # text, the game's inputState in place of the thread library's, a
    # renamed key, and the rooms family.
    while IFS= read -r row; do
        grep -Fxq -- "$row" "$work/out" || fail "missing row: $row"
    done <<'ROWS'
inputState	0	1	inputState([state])
actorForID	1	1	=objectForID(room_id)|=actorForID(actor_id)
setLanguage	1	1	gameSetLanguage(name)
gameprop	1	2	-
sayLine	0	99	sayLine() | sayLine(text) | sayLine(actor, text)
defineRoom	1	1	defineRoom(room_table)
enterRoom	1	2	enterRoom(room|door)
cameraZoomFromTo	3	4	cameraZoom(zoom)
clampInWalkbox	1	2	clampInWalkbox(pos[,pos2]
ROWS
    # Registration order: the machine's own core natives, the thread library,
    # the standard library, then the game's families: waits, images, sound,
    # game state, rooms and camera, entities.
    in_order() {
        local previous=0 name at
        for name in "$@"; do
            at=$(line_of "$name")
            if [ -z "$at" ]; then
                fail "$name not listed"
            elif [ "$at" -le "$previous" ]; then
                fail "$name (line $at) comes before the native listed before it (line $previous)"
            else
                previous=$at
            fi
        done
    }
    in_order print startthread random breakwhilesound createImage playSound iskeydown defineRoom clampInWalkbox \
        objectState
    # Within game state the dialog natives follow refreshUI and come before
    # cutscene (inputState, which also sits between them, keeps the thread
    # library's place).
    in_order refreshUI startZudo endZudo zudoChoice cutscene
    ;;
page)
    python3 "$source_dir/tools/script_api_doc.py" "$velmora" "$source_dir/docs/script-api.md" --check ||
        fail "docs/script-api.md is stale"
    ;;
*)
    fail "unknown case"
    ;;
esac
[ "$failures" -eq 0 ]
