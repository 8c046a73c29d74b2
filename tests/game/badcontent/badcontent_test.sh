#!/bin/bash
# Plays broken content headless and wants each fault reported by a message
# that names the file (and the line where there is one), with the game
# halted or the asset skipped: never a crash, a hang or a sanitizer report.
# Every fixture is made here from content/minimal or the rooms fixture's
# yard, then broken in one place.
# Usage: badcontent_test.sh VELMORA MOSSY DEVIRA SOURCE_DIR LSAN_SUPPRESSIONS
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
velmora=$(absolute "$1")
mossy=$(absolute "$2")
devira=$(absolute "$3")
root=$(cd "$4" && pwd)
yard=$root/tests/game/rooms/world
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LSAN_OPTIONS="suppressions=$(absolute "$5"):print_suppressions=0"
failures=0
fail() {
    echo "FAIL [$case_name]: $*" >&2
    failures=$((failures + 1))
}

# The minimal game packed as a shipped game has it: its compiled bundle in
# Velmora.devira1.
"$mossy" compile "$root/content/minimal/Scripts/Boot.mossy" -o "$work/Velmora.moss" ||
    { echo "FAIL: the minimal game does not compile" >&2; exit 1; }

# patch FILE OFFSET BYTE: overwrites one byte (given as \xNN).
patch() { printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
# cut FILE BYTES: keeps the first BYTES bytes.
cut() { head -c "$2" "$1" >"$1.cut" && mv "$1.cut" "$1"; }
size() { stat -c %s "$1"; }

# packed [BUNDLE]: $work/game holds Velmora.devira1 with that bundle.
packed() {
    mkdir -p "$work/game"
    "$devira" pack "$work/game/Velmora.devira1" "${1:-$work/Velmora.moss}" --guid badcontent >/dev/null
}
bundle_patched() {
    mkdir -p "$work/other"
    cp "$work/Velmora.moss" "$work/other/Velmora.moss"
    patch "$work/other/Velmora.moss" "$1" "$2"
    packed "$work/other/Velmora.moss"
}
# yard MAIN_BODY: a loose game of the rooms fixture's yard whose _main sets
# the yard up, prints "set up", then runs MAIN_BODY.
yard() {
    mkdir -p "$work/game/Scripts"
    cp -r "$yard/SpriteSheets" "$work/game/"
    { cat "$yard/prelude.mossy"; printf 'function _main() {\n    setupYard()\n    print("set up")\n%s\n}\n' "$1"; } \
        >"$work/game/Scripts/Boot.mossy"
}
room_edit() { sed -i "$1" "$work/game/SpriteSheets/Yard.derov"; }

# Each case builds $work/game; the table below says how it must end.
make_archive_cut_middle() { packed && cut "$work/game/Velmora.devira1" $(($(size "$work/game/Velmora.devira1") / 2)); }
make_archive_cut_directory() { packed && cut "$work/game/Velmora.devira1" $(($(size "$work/game/Velmora.devira1") - 4)); }
make_archive_without_bundle() {
    make_archive_cut_middle
    printf 'readme\n' >"$work/Readme.txt"
    "$devira" pack "$work/game/Velmora.devira2" "$work/Readme.txt" --guid badcontent >/dev/null
}
make_no_archive() { mkdir -p "$work/game"; }
make_bundle_record_tag() { bundle_patched 0 '\x9d'; }
make_bundle_completion_mark() { bundle_patched 8 '\x00'; }
make_room_missing_sheet() { yard '' && room_edit 's/"sheet": "Yard"/"sheet": "Nowhere"/'; }
make_room_missing_background() { yard '' && room_edit 's/"background": "bg"/"background": "nobg"/'; }
make_room_missing_frame() { yard '' && room_edit 's/"frames": \["lamp"\]/"frames": ["nolamp"]/'; }
make_costume_missing_frame() {
    yard '    actorCostume(hero, "Hero")
    actorStand(hero)
    print("costume worn")'
    printf '{"sheet": "Yard", "animations": [{"name": "stand", "frames": ["lamp", "nolamp"]}]}\n' \
        >"$work/game/SpriteSheets/Hero.json"
}
make_dialog_missing_node() {
    yard '    startZudo(hero, null, "Talk")
    breakwhilezudoing()
    print("not reached")'
    sed -i '1i addfolder("Dialogs")' "$work/game/Scripts/Boot.mossy"
    mkdir -p "$work/game/Dialogs"
    printf '=== start ===\n{ print("dialog started") }\n-> nowhere\n' >"$work/game/Dialogs/Talk.zudo"
}
make_script_syntax_error() {
    mkdir -p "$work/game/Scripts"
    printf 'function _main() {\n    print("hi"\n}\n' >"$work/game/Scripts/Boot.mossy"
}
make_defines_syntax_error() {
    mkdir -p "$work/game/Scripts"
    printf 'function _main() {\n    print("not reached ", kAnswer)\n}\n' >"$work/game/Scripts/Boot.mossy"
    printf 'kAnswer <- 42\nlocal x = = 3\n' >"$work/game/Scripts/Defines.mossy"
}
make_defines_runtime_error() {
    make_defines_syntax_error
    printf 'kAnswer <- 42\nlocal x = [1]\nx[5] = 2\n' >"$work/game/Scripts/Defines.mossy"
}

# case | how it runs (packed: from the archive folder; loose: --game-dir) |
# exit status | the message on standard error | a line standard output must
# carry ("-": none)
cases="archive_cut_middle|packed|1|GGLoadDataFromFile(Velmora.devira1) wanted|-
archive_cut_directory|packed|1|GGLoadDataFromFile(Velmora.devira1) wanted|-
archive_without_bundle|packed|1|Can't find Velmora.moss|-
no_archive|packed|1|Can't open file 'Velmora.devira1'|-
bundle_record_tag|packed|1|Can't load Velmora.moss: it is not a script bundle this build can read.|-
bundle_completion_mark|packed|1|Can't load Velmora.moss: it is not a script bundle this build can read.|-
room_missing_sheet|loose|1|SpriteSheet image Nowhere0.png can't be found.|-
room_missing_background|loose|1|Image nobg does not exist in SpriteSheet Yard.png.|-
room_missing_frame|loose|1|Image nolamp does not exist in SpriteSheet Yard.png.|-
costume_missing_frame|loose|0|Costume Hero.json: image nolamp not found in sheet Yard; the frame is left empty.|costume worn
dialog_missing_node|loose|1|Talk.zudo(3) Node 'nowhere' not found.|dialog started
script_syntax_error|loose|1|Boot.mossy(3) syntax error, unexpected '}', expecting ')'|-
defines_syntax_error|loose|1|Defines.mossy(2) syntax error, unexpected '='|-
defines_runtime_error|loose|3|Defines.mossy(3) Index 5 out of range.|-"

while IFS='|' read -r case_name how status message printed; do
    rm -rf "$work/game" "$work/data"
    mkdir -p "$work/data"
    "make_$case_name"
    if [ "$how" = packed ]; then
        (cd "$work/game" && XDG_DATA_HOME="$work/data" timeout 300 "$velmora" --headless --fixed-dt 0.016 \
            --frames 10 --print-stdout >"$work/out" 2>"$work/err" </dev/null)
    else
        XDG_DATA_HOME="$work/data" timeout 300 "$velmora" --headless --game-dir "$work/game" --fixed-dt 0.016 \
            --frames 10 --print-stdout >"$work/out" 2>"$work/err" </dev/null
    fi
    got=$?
    [ "$got" -ne 124 ] || fail "the run hung"
    [ "$got" -lt 128 ] || fail "the run crashed (status $got)"
    [ "$got" -eq "$status" ] || fail "exit $got, expected $status"
    grep -Fq -- "$message" "$work/err" || fail "standard error lacks \"$message\": $(grep -v '^ALSA\|^AL lib' "$work/err" | tail -4)"
    ! grep -Eq 'AddressSanitizer|LeakSanitizer|runtime error:' "$work/err" ||
        fail "sanitizer report: $(grep -E -m3 'Sanitizer|runtime error:' "$work/err")"
    if [ "$printed" != - ]; then
        grep -Fxq -- "$printed" "$work/out" || fail "standard output lacks \"$printed\""
    fi
    ! grep -Fq "not reached" "$work/out" || fail "the game went on past the fault"
done <<<"$cases"

# Only the first archive is required: a game shipped as one archive starts
# without a word about the eight it does not have.
case_name=single_archive
rm -rf "$work/game" "$work/data"
mkdir -p "$work/data"
packed
(cd "$work/game" && XDG_DATA_HOME="$work/data" timeout 300 "$velmora" --headless --fixed-dt 0.016 \
    --frames 10 --print-stdout >"$work/out" 2>"$work/err" </dev/null) || fail "exit $?, expected 0"
! grep -F "Velmora.devira" "$work/err" || fail "an archive the game does not have was reported"
[ "$failures" -eq 0 ]
