#!/bin/bash
# Runs ggasset font and ggasset text from outside: the metric lines, the
# laid-out lines with their widths, the refusals and usage errors, and the
# exported fonts kept beside the repository.
# Usage: ggasset_font_test.sh CASE GGASSET FIXTURES_DIR REALWORLD_DIR
set -u

case_name=$1
TOOL=$2
realworld=$4
# shellcheck source=tool_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/tool_test_lib.sh" "$3"

truetype=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

# A monospaced bitmap font: space and "a" to "z", each advancing 10 pixels,
# with one kerning pair (a, v) of -3 and a line that ends the section.
write_mono() {
    {
        echo 'info face="Test Mono" size=10 bold=0'
        echo 'common lineHeight=12 base=8 scaleW=128 scaleH=128 pages=1'
        echo 'page id=0 file="Mono.png"'
        echo 'chars count=27'
        echo 'char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15'
        for code in $(seq 97 122); do
            echo "char id=$code x=0 y=0 width=8 height=10 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15"
        done
        echo 'kernings count=5'
        echo 'kerning first=97 second=118 amount=-3'
        echo 'something else'
        echo 'kerning first=118 second=97 amount=-3'
    } >Mono.fnt
    cp Props.png Mono.png
}

expect_stdout() {
    printf '%s\n' "$@" >expected
    cmp -s out expected || fail "stdout differs: $(diff out expected | head -20)"
}

case "$case_name" in
bitmap)
    write_mono
    run font Mono
    expect_status 0 font Mono
    expect_stdout "kind bitmap" "size 10" "lineHeight 12" "base 8" "glyphs 27" "kernings 1"
    expect_empty err
    mkdir elsewhere
    (cd elsewhere && "$TOOL" font --dir .. Mono >../out 2>../err)
    expect_stdout "kind bitmap" "size 10" "lineHeight 12" "base 8" "glyphs 27" "kernings 1"
    ;;
text)
    write_mono
    while IFS='|' read -r options text expected; do
        # shellcheck disable=SC2086
        run text Mono $options "$text"
        expect_status 0 text Mono $options "$text"
        printf '%b\n' "$expected" >expected
        cmp -s out expected || fail "text $options '$text': $(diff out expected | head -20)"
    done <<'CASES'
|abc de|60\tabc de\nsize 60x12
--wrap 100|aaaa bbbb cccc dddd|90\taaaa bbbb\n90\tcccc dddd\nsize 90x24
--wrap 100 --align right|aaaa bbbb cccc dddd|90\taaaa bbbb\n90\tcccc dddd\nsize 90x24
--wrap 100|aaaaaaaaaaaaaaa|150\taaaaaaaaaaaaaaa\nsize 150x12
|ava|27\tava\nsize 27x12
|#{ff0000}red#{} ok|60\t#{ff0000}red#{} ok\nsize 60x12
--align center|one⏎two|30\tone\n30\ttwo\nsize 30x24
CASES
    ;;
truetype)
    if [ ! -f "$truetype" ]; then
        echo "no TrueType file at $truetype; skipped"
        exit 0
    fi
    cp "$truetype" Sans.ttf
    run font Sans.ttf 20
    expect_status 0 font Sans.ttf 20
    sed -n 1p out | grep -Fxq "kind truetype" || fail "not read as TrueType: $(cat out)"
    sed -n 2p out | grep -Fxq "size 20" || fail "size line: $(cat out)"
    sed -n 7p out | grep -Eq "^atlas [0-9]+x[0-9]+$" || fail "no atlas line: $(cat out)"
    [ "$(wc -l <out)" -eq 7 ] || fail "expected 7 lines: $(cat out)"
    # The text brings a code point above 255, which the atlas gains.
    run text Sans.ttf 20 "λ"
    expect_status 0 text Sans.ttf 20 λ
    grep -Eq "^[1-9][0-9]*	λ$" out || fail "lambda not laid out: $(cat out)"
    expect_empty err
    ;;
refused)
    write_mono
    cp Mono.png Bad.png
    printf 'info face=Bad size=10\n' >Bad.fnt
    run font Bad
    expect_status 1 font Bad
    expect_empty out
    grep -Fq "Error reading font control file Bad" err || fail "no message for a bad control file: $(cat err)"
    # No page, no font, and a message naming the page it looked for.
    cp Mono.fnt Pageless.fnt
    run font Pageless
    expect_status 1 font Pageless
    expect_empty out
    expect_stderr_line "ggasset: Font Pageless: its page image Pageless.png can't be found."
    run font Missing.ttf 12
    expect_status 1 font Missing.ttf 12
    expect_stderr_line "ggasset: Can't open Missing.ttf"
    echo "not a font" >Junk.ttf
    run text Junk.ttf 12 hello
    expect_status 1 text Junk.ttf 12 hello
    expect_stderr_line "ggasset: Can't open Junk.ttf style 0"
    ;;
usage)
    run font --help
    expect_status 0 font --help
    head -n 1 out | grep -Fxq "usage: ggasset font [--dir DIR] NAME [SIZE]" || fail "font --help lacks its usage line"
    run text --help
    expect_status 0 text --help
    expect_usage_errors <<'CASES'
font;ggasset: missing NAME;usage: ggasset font [--dir DIR] NAME [SIZE]
font A 12 B;ggasset: unexpected argument B;usage: ggasset font [--dir DIR] NAME [SIZE]
font A big;ggasset: SIZE must be a whole number from 1 to 4096: big;usage: ggasset font [--dir DIR] NAME [SIZE]
font --wrap 3 A;ggasset: --wrap and --align belong to text;usage: ggasset font [--dir DIR] NAME [SIZE]
text;ggasset: missing FONT;usage: ggasset text [--dir DIR] FONT [SIZE] [--wrap W] [--align left|center|right] TEXT
text A;ggasset: missing TEXT;usage: ggasset text [--dir DIR] FONT [SIZE] [--wrap W] [--align left|center|right] TEXT
text A hi --align middle;ggasset: --align must be left, center or right: middle;usage: ggasset text [--dir DIR] FONT [SIZE] [--wrap W] [--align left|center|right] TEXT
text A hi --wrap -1;ggasset: --wrap must be a whole number from 0 to 1048575: -1;usage: ggasset text [--dir DIR] FONT [SIZE] [--wrap W] [--align left|center|right] TEXT
text A 0 hi;ggasset: SIZE must be a whole number from 1 to 4096: 0;usage: ggasset text [--dir DIR] FONT [SIZE] [--wrap W] [--align left|center|right] TEXT
text --wrap 1 --wrap 2 A hi;ggasset: more than one --wrap;usage: ggasset text [--dir DIR] FONT [SIZE] [--wrap W] [--align left|center|right] TEXT
CASES
    ;;
realworld)
    fonts=$realworld/fonts
    if [ ! -d "$fonts" ]; then
        echo "no real-world fonts at $fonts; skipped"
        exit 0
    fi
    run font --dir "$fonts" PressStart2P
    expect_status 1 font PressStart2P
    grep -Fq "Error reading font control file PressStart2P" err || fail "PressStart2P not refused: $(cat err)"
    run font --dir "$fonts" font16
    expect_status 0 font font16
    expect_stdout "kind bitmap" "size 16" "lineHeight 19" "base 12" "glyphs 93" "kernings 0"
    run font --dir "$fonts" lsans-15
    expect_status 0 font lsans-15
    expect_stdout "kind bitmap" "size 15" "lineHeight 18" "base 14" "glyphs 168" "kernings 73"
    run font --dir "$fonts" dejavu
    expect_status 0 font dejavu
    expect_stdout "kind bitmap" "size -16" "lineHeight 19" "base 15" "glyphs 1111" "kernings 0"
    # font16 never loads its "A" (the char count is one short).
    run text --dir "$fonts" font16 "A"
    expect_status 0 text font16 A
    grep -Fq "Illegal character 65" err || fail "font16 has an A: $(cat err)"
    ;;
*)
    fail "unknown case"
    ;;
esac

[ "$failures" -eq 0 ]
