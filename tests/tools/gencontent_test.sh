#!/bin/bash
# Runs gencontent into a scratch folder and checks its output with the
# engine's readers: every sheet, costume, font and the sound bank load, no
# frame of a sheet overlaps another, every picture a costume or room file
# names is in its sheet, the rooms define cleanly with the hole in the
# tower's walkboxes, the scripts compile, and the output is repeatable.
# Usage: gencontent_test.sh CASE GENCONTENT GGASSET MOSSY DEMO_DIR
set -u

case_name=$1
GEN=$2
GGASSET=$3
MOSSY=$4
demo=$5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failures=0
fail() {
    echo "FAIL [$case_name]: $*" >&2
    failures=$((failures + 1))
}

generate() {
    "$GEN" "$1" >"$1.list" 2>"$1.err" || fail "gencontent $1: exit $?: $(cat "$1.err")"
    [ ! -s "$1.err" ] || fail "gencontent wrote to stderr: $(cat "$1.err")"
}

sheets="Quay Tower Lamp Pell Maro GameSheet"

# frames_of SHEET : the frame names of a sheet as the engine reads them.
frames_of() {
    "$GGASSET" sheet --dir out/SpriteSheets "$1" | tail -n +2 | cut -d' ' -f1
}

case "$case_name" in
assets)
    generate out
    [ -s out.list ] || fail "no files listed"
    while read -r path bytes; do
        [ -f "out/$path" ] || { fail "listed $path is missing"; continue; }
        actual=$(stat -c %s "out/$path")
        [ "$actual" = "$bytes" ] || fail "$path listed as $bytes bytes, is $actual"
        [ "$bytes" -gt 0 ] || fail "$path is empty"
    done <out.list
    for want in SpriteSheets/GameSheet.png SpriteSheets/PellCostume.json SpriteSheets/MaroCostume.json \
        Fonts/Pixel.fnt Fonts/Pixel.png Sounds/bank.json Sounds/theme.wav; do
        grep -q "^$want " out.list || fail "$want not written"
    done
    # Every sound is a mono 16-bit PCM WAV at 22050 Hz whose data fills the file.
    for wav in out/Sounds/*.wav; do
        header=$(od -An -tx1 -N44 "$wav" | tr -d ' \n')
        [ "${header:0:8}" = 52494646 ] && [ "${header:16:8}" = 57415645 ] || fail "$wav is not RIFF WAVE"
        [ "${header:40:4}" = 0100 ] && [ "${header:44:4}" = 0100 ] || fail "$wav is not mono PCM"
        [ "${header:48:8}" = 22560000 ] || fail "$wav is not 22050 Hz"
        size=$(stat -c %s "$wav")
        data=$((16#${header:86:2}${header:84:2}${header:82:2}${header:80:2}))
        [ $((data + 44)) -eq "$size" ] || fail "$wav data size $data does not fill its $size bytes"
    done
    ;;
sheets)
    generate out
    for sheet in $sheets; do
        "$GGASSET" sheet --dir out/SpriteSheets "$sheet" >"$sheet.txt" 2>err ||
            { fail "sheet $sheet refused: $(cat err)"; continue; }
        head -1 "$sheet.txt" | grep -qx "layout 4" || fail "sheet $sheet is not read as layout 4"
        read -r width height < <(file_size=$(od -An -tu1 -j16 -N8 "out/SpriteSheets/$sheet.png" | tr -s ' ');
            set -- $file_size; echo $(( ($1 << 24) + ($2 << 16) + ($3 << 8) + $4 )) $(( ($5 << 24) + ($6 << 16) + ($7 << 8) + $8 )))
        # Frames lie inside the page and never overlap one another.
        tail -n +2 "$sheet.txt" | awk -v w="$width" -v h="$height" -v s="$sheet" '
            { n++; name[n] = $1; x0[n] = $2; y0[n] = $3; x1[n] = $4; y1[n] = $5
              if ($2 < 0 || $3 < 0 || $4 > w || $5 > h) printf "%s: frame %s outside the %dx%d page\n", s, $1, w, h }
            END { for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++)
                    if (x0[i] < x1[j] && x0[j] < x1[i] && y0[i] < y1[j] && y0[j] < y1[i])
                        printf "%s: frames %s and %s overlap\n", s, name[i], name[j] }' >problems
        [ ! -s problems ] || fail "$(cat problems)"
    done
    # Costumes: they load, and every frame they name is in their sheet
    # (the engine loads costumes quietly, so a missing frame would only show
    # as an empty picture).
    for actor in Pell Maro; do
        "$GGASSET" anim --dir out/SpriteSheets "${actor}Costume.json" >anim.txt 2>err ||
            fail "costume $actor refused: $(cat err)"
        for facing in front right back; do
            for kind in stand walk; do
                grep -q "^${kind}_$facing layers=8 " anim.txt || fail "$actor has no ${kind}_$facing with 8 layers"
            done
        done
        grep -o '"head[1-6]", "flags": 3' "out/SpriteSheets/${actor}Costume.json" | sort -u | wc -l | grep -qx 6 ||
            fail "$actor's mouth layers head1..head6 are not all flagged"
        frames_of "$actor" | sort >have
        grep -o '"[a-z]*_\(body\|head\|mouth\)_[a-z0-9_]*"' "out/SpriteSheets/${actor}Costume.json" | tr -d '"' |
            sort -u >want
        missing=$(comm -23 want have)
        [ -z "$missing" ] || fail "$actor's costume names frames its sheet lacks: $missing"
    done
    frames_of GameSheet | grep -qx cursor || fail "GameSheet has no cursor frame"
    ;;
rooms)
    generate out
    cp out/SpriteSheets/* "$demo"/Rooms/*.derov .
    for room in Quay Tower Lamp; do
        "$GGASSET" room "$room" >"$room.txt" 2>err || fail "room $room refused: $(cat err)"
        [ ! -s err ] || fail "room $room logged: $(cat err)"
        grep -q "^layer 1 " "$room.txt" && grep -q "^layer -1 " "$room.txt" ||
            fail "room $room lacks a back or front parallax layer"
        grep -q "^size $( [ $room = Quay ] && echo 960 || echo 640) 360$" "$room.txt" || fail "room $room size: $(cat "$room.txt")"
        # Every picture the room file names is a frame of its sheet.
        sheet=$(grep -o '"sheet": "[A-Za-z]*"' "$room.derov" | head -1 | cut -d'"' -f4)
        "$GGASSET" sheet "$sheet" | tail -n +2 | cut -d' ' -f1 | sort >have
        # Pictures are the background, the layers (a name followed by its
        # zsort), object images and animation frames.
        grep -o '"background": "[a-z_0-9]*"\|"name": "[a-z_0-9]*", "zsort"\|"image": "[a-z_0-9]*"\|"frames": \[[^]]*\]' \
            "$room.derov" | sed 's/"\(background\|name\|image\|frames\|zsort\)"//g' | grep -o '"[a-z_0-9]*"' |
            tr -d '"' | grep -vx null | sort -u >named
        [ -s named ] || fail "no pictures found in $room.derov"
        comm -23 named have >missing
        [ ! -s missing ] || fail "room $room names pictures its sheet lacks: $(cat missing)"
    done
    grep -q "^light 1 .* rate 0.12$" Quay.txt || fail "the quay's street lamp does not flicker"
    "$GGASSET" walkboxes Tower.derov >walk.txt 2>err || fail "tower walkboxes: $(cat err)"
    grep -q "^area 1 hole 1 gap: " walk.txt || fail "the tower's floor has no hole: $(cat walk.txt)"
    # Across the table Pell walks round it, by one of its corners.
    "$GGASSET" path Tower.derov 320 30 320 100 >path.txt
    [ "$(wc -l <path.txt)" -gt 2 ] || fail "the path crosses the table: $(cat path.txt)"
    "$GGASSET" clamp Tower.derov 320 70 | grep -qvx "320 70" || fail "a point on the table counts as floor"
    ;;
font)
    generate out
    "$GGASSET" font --dir out/Fonts Pixel >font.txt 2>err || fail "font refused: $(cat err)"
    grep -qx "kind bitmap" font.txt || fail "not a bitmap font: $(cat font.txt)"
    glyphs=$(grep '^glyphs ' font.txt | cut -d' ' -f2)
    [ "${glyphs:-0}" -ge 107 ] || fail "only ${glyphs:-0} glyphs"
    # Every line of both languages' texts lays out without a missing glyph
    # in the pixel font (the interface draws names and labels with it).
    for text in "The Keeper's Light" "Français" "La lumière du gardien" "Porte du phare" "Bidon d'huile"; do
        "$GGASSET" text --dir out/Fonts Pixel "$text" >/dev/null 2>err
        ! grep -q "Illegal character" err || fail "'$text' has characters the font lacks: $(cat err)"
    done
    ;;
bank)
    generate out
    "$GGASSET" bank build out/Sounds -o MasterBank >bank.txt 2>err || fail "bank refused: $(cat err)"
    grep -q "^MasterBank.bank: 12 events, 13 samples, " bank.txt || fail "bank: $(cat bank.txt)"
    "$GGASSET" bank list MasterBank.bank >list.txt 2>err || fail "bank list: $(cat err)"
    for event in music/theme system/error system/warning sfx/step ambience/waves; do
        grep -q "^event event:/$event " list.txt || fail "event:/$event missing"
    done
    grep -q "^event event:/music/theme bus=bus:/music .*loop=1" list.txt || fail "the theme does not loop"
    ;;
scripts)
    # The game's scripts compile with everything they import.
    (cd "$demo/Scripts" && "$MOSSY" check Boot.mossy) >out 2>err || fail "scripts: $(cat err)"
    ;;
repeatable)
    generate one
    generate two
    diff -r one two >/dev/null || fail "two runs wrote different files: $(diff -rq one two | head -5)"
    ;;
usage)
    "$GEN" >out 2>err
    [ $? -eq 2 ] || fail "no folder: expected exit 2"
    grep -q "^usage: gencontent OUT_DIR" err || fail "no usage line: $(cat err)"
    "$GEN" a b >out 2>err
    [ $? -eq 2 ] || fail "two folders: expected exit 2"
    "$GEN" --help >out 2>err || fail "--help failed"
    grep -q "SpriteSheets/" out || fail "--help does not say what it writes"
    : >blocker
    "$GEN" blocker >out 2>err
    [ $? -eq 1 ] || fail "a file in the way of the folder: expected exit 1"
    grep -q "^gencontent: can't make " err || fail "no reason given: $(cat err)"
    ;;
*)
    fail "unknown case"
    ;;
esac
[ "$failures" -eq 0 ]
