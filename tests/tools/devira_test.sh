#!/bin/bash
# Runs devira from outside and checks what users and scripts rely on: the
# bytes that come back out of an archive, the listing, the exit status and
# the messages on stderr.
# Usage: devira_test.sh CASE DEVIRA FIXTURES_DIR
# The hand-made archives in the fixtures (entry names that would leave the
# extraction folder, an entry running past the end) were written with the
# default scramble table and multiplier of the build settings.
set -u

case_name=$1
TOOL=$2
# shellcheck source=tool_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/tool_test_lib.sh" "$3"

# Content with every kind of entry: text, all byte values, an empty file,
# sound banks (streaming form), files in sub-folders and one named directly.
make_content() {
    mkdir -p in/rooms in/sounds
    printf 'print("hi")\n' >in/Boot.mossy
    for i in $(seq 0 255); do printf "\\$(printf %03o "$i")"; done >in/bytes.bin
    : >in/empty.txt
    seq 1 1000 | head -c 300 >in/rooms/Hall.derov
    seq 1 100000 | head -c 70000 >in/sounds/Music.bank
    printf 'bank strings for the music bank\n' >in/sounds/Music.strings.bank
    printf 'hello\n' >Text_en.tsv
}

case "$case_name" in
roundtrip)
    make_content
    run pack game.devira1 in Text_en.tsv --guid 2f1c-77
    expect_status 0 pack
    expect_empty out
    expect_empty err

    run list game.devira1
    expect_status 0 list
    cmp -s out roundtrip.list || fail "list differs from roundtrip.list: $(cat out)"
    expect_empty err

    run extract game.devira1 extracted
    expect_status 0 extract
    expect_empty err
    for file in in/Boot.mossy in/bytes.bin in/empty.txt in/rooms/Hall.derov in/sounds/Music.bank \
        in/sounds/Music.strings.bank Text_en.tsv; do
        cmp -s "$file" "extracted/$(basename "$file")" || fail "extracted $(basename "$file") differs from $file"
    done
    [ "$(ls extracted | wc -l)" -eq 7 ] || fail "extract wrote $(ls extracted | tr '\n' ' ')"

    # Lookups ignore case; banks come back through the streaming form.
    run cat game.devira1 MUSIC.BANK
    expect_status 0 cat MUSIC.BANK
    cmp -s out in/sounds/Music.bank || fail "cat MUSIC.BANK differs from the bank"
    run cat game.devira1 text_EN.tsv
    expect_status 0 cat text_EN.tsv
    cmp -s out Text_en.tsv || fail "cat text_EN.tsv differs from the file"
    run cat game.devira1 empty.txt
    expect_status 0 cat empty.txt
    expect_empty out

    # The same inputs give the same archive, and an old archive inside a
    # packed folder is not packed into the new one.
    run pack again.devira1 in Text_en.tsv --guid 2f1c-77
    cmp -s game.devira1 again.devira1 || fail "packing twice gave different archives"
    cp game.devira1 in/old.devira1
    run pack in/old.devira1 in Text_en.tsv --guid 2f1c-77
    expect_status 0 pack into a packed folder
    cmp -s game.devira1 in/old.devira1 || fail "the old archive was packed into the new one"
    ;;
usage)
    run --help
    expect_status 0 --help
    head -n 1 out | grep -Fxq "usage: devira COMMAND [ARGS]" || fail "--help does not start with the usage line"
    expect_empty err
    for command in pack list extract cat; do
        run "$command" --help
        expect_status 0 "$command" --help
        head -n 1 out | grep -q "^usage: devira $command " || fail "$command --help lacks its usage line"
        expect_empty err
    done

    expect_usage_errors <<'CASES'
;devira: missing COMMAND;usage: devira COMMAND [ARGS]
frob a.devira;devira: unknown command frob;usage: devira COMMAND [ARGS]
pack out.devira;devira: missing arguments;usage: devira pack OUT FILE|DIR... [--guid TEXT]
pack out.devira in --guid;devira: --guid needs a text;usage: devira pack OUT FILE|DIR... [--guid TEXT]
pack out.devira in --guid a --guid b;devira: more than one --guid;usage: devira pack OUT FILE|DIR... [--guid TEXT]
list;devira: missing arguments;usage: devira list ARCHIVE
list a.devira b.devira;devira: unexpected argument b.devira;usage: devira list ARCHIVE
list --guid x a.devira;devira: unknown option --guid;usage: devira list ARCHIVE
extract a.devira;devira: missing arguments;usage: devira extract ARCHIVE DIR
cat a.devira;devira: missing arguments;usage: devira cat ARCHIVE NAME
cat a.devira b c;devira: unexpected argument c;usage: devira cat ARCHIVE NAME
CASES
    ;;
refusals)
    make_content
    run pack game.devira1 in
    expect_status 0 pack

    run list missing.devira1
    expect_status 1 list missing.devira1
    expect_empty out
    expect_stderr_line "devira: cannot open missing.devira1: No such file or directory"

    head -c 5 game.devira1 >cut.devira1
    run list cut.devira1
    expect_status 1 list cut.devira1
    expect_empty out
    expect_stderr_line "devira: GGLoadDataFromFile(cut.devira1) wanted 8 bytes, got 5 bytes."
    expect_stderr_line "devira: cut.devira1 is not a usable archive (status -101)"

    head -c -10 game.devira1 >short.devira1
    run extract short.devira1 short
    expect_status 1 extract short.devira1
    expect_stderr_line "devira: short.devira1 is not a usable archive (status -1)"
    [ ! -e short ] || fail "extracting a cut archive made its folder"

    run cat Text_en.tsv anything
    expect_status 1 cat on a text file
    expect_stderr_line "devira: Text_en.tsv is not a usable archive (status -101)"

    for command in "list past-end.devira" "extract past-end.devira past" "cat past-end.devira safe.txt"; do
        # shellcheck disable=SC2086
        run $command
        expect_status 1 $command
        expect_empty out
        expect_stderr_line "devira: Can't load devira past-end.devira."
        expect_stderr_line "devira: past-end.devira is not a usable archive (status -101)"
    done

    # Entry names are outside input: none may lead out of the target folder,
    # and a refused archive writes nothing at all.
    while IFS=';' read -r archive name; do
        run extract "$archive" target/inner
        expect_status 1 extract "$archive"
        expect_stderr_line "devira: refusing to extract '$name' from $archive: an entry name must be a plain file name"
        [ ! -e target ] || fail "extract $archive wrote into the target folder"
        [ ! -e escape.txt ] || fail "extract $archive wrote outside the target folder"
    done <<'CASES'
parent.devira;../escape.txt
dotdot.devira;..
slash.devira;sub/inner.txt
backslash.devira;sub\inner.txt
CASES

    run cat game.devira1 nope.txt
    expect_status 1 cat nope.txt
    expect_empty out
    expect_stderr_line "devira: game.devira1 holds no entry named 'nope.txt'"

    mkdir -p a b
    printf 'one' >a/x.txt
    printf 'two' >b/X.TXT
    run pack dup.devira1 a b
    expect_status 1 pack with clashing names
    expect_stderr_line "devira: cannot pack b/X.TXT: the entry name 'X.TXT' is taken by 'x.txt' (names are looked up in lower case)"
    [ ! -e dup.devira1 ] || fail "a refused pack left an archive"
    [ -z "$(ls | grep '^dup.devira1')" ] || fail "a refused pack left a temporary file: $(ls)"

    mkdir odd
    printf 'x' >'odd/a\b.txt'
    run pack odd.devira1 odd
    expect_status 1 pack a name with a backslash
    expect_stderr_line "devira: cannot pack odd/a\\b.txt: the entry name 'a\\b.txt' holds a path separator"

    run pack out.devira1 nothing.txt
    expect_status 1 pack nothing.txt
    expect_stderr_line "devira: cannot read nothing.txt: No such file or directory"

    run pack no-such/out.devira1 in
    expect_status 1 pack into a missing folder
    expect_stderr_line "devira: cannot write no-such/out.devira1: No such file or directory"
    ;;
*)
    fail "unknown case"
    ;;
esac

[ "$failures" -eq 0 ]
