#!/bin/bash
# Runs ggdata from outside and checks what users and scripts rely on: the
# exact bytes on stdout, the exit status and the messages on stderr.
# Usage: ggdata_test.sh CASE GGDATA FIXTURES_DIR
# The expected text files are kept with plain line ends; the tool writes
# CRLF, so they are converted before comparing.
set -u

case_name=$1
TOOL=$2
# shellcheck source=tool_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/tool_test_lib.sh" "$3"

expect_stdout_file() {
    cmp -s out "$1" || fail "stdout differs from $1: $(od -c out | head -20)"
}

crlf() { sed 's/$/\r/' "$1"; }

case "$case_name" in
text)
    crlf room.expected >room.crlf
    run text room.txt
    expect_status 0 text room.txt
    expect_stdout_file room.crlf
    expect_empty err

    # The output is itself a value file that reads back to the same text.
    cp out again.txt
    run text again.txt
    expect_status 0 text again.txt
    expect_stdout_file room.crlf
    ;;
binary)
    crlf room.expected >room.crlf
    run binary room.txt -o room.bin
    expect_status 0 binary room.txt -o room.bin
    expect_empty out
    expect_empty err
    marker=$(head -c 4 room.bin | od -An -tx1 | tr -d ' \n')
    [ "$marker" = "01020304" ] || fail "room.bin lacks the binary marker"

    run text room.bin
    expect_status 0 text room.bin
    expect_stdout_file room.crlf

    # The output option may come first; converting binary to binary is stable.
    run binary -o again.bin room.bin
    expect_status 0 binary -o again.bin room.bin
    cmp -s room.bin again.bin || fail "binary of the binary form differs from the first binary"
    ;;
check)
    run check room.txt
    expect_status 0 check room.txt
    expect_empty out
    expect_empty err

    run check bad-point.txt
    expect_status 1 check bad-point.txt
    expect_empty out
    expect_stderr_line "ggdata: bad-point.txt: BJSON Parse error: Expected , parsing () around line 4"

    run check list.txt
    expect_status 0 check list.txt

    run check empty.txt
    expect_status 1 check empty.txt
    expect_stderr_line "ggdata: empty.txt: no value could be read"

    run binary room.txt -o room.bin
    run check room.bin
    expect_status 0 check room.bin
    head -c 40 room.bin >cut.bin
    run check cut.bin
    expect_status 1 check cut.bin
    expect_empty out
    ;;
usage)
    run --help
    expect_status 0 --help
    head -n 1 out | grep -Fxq "usage: ggdata COMMAND [ARGS]" ||
        fail "--help does not start with the usage line"
    expect_empty err

    for command in "text" "binary" "check" "store"; do
        run "$command" --help
        expect_status 0 "$command" --help
        head -n 1 out | grep -q "^usage: ggdata $command " || fail "$command --help lacks its usage line"
        expect_empty err
    done

    while IFS='|' read -r args usage; do
        # shellcheck disable=SC2086
        run $args
        expect_status 2 $args
        expect_empty out
        expect_stderr_line "$usage"
    done <<'CASES'
|usage: ggdata COMMAND [ARGS]
frob room.txt|usage: ggdata COMMAND [ARGS]
text|usage: ggdata text [--scramble M] FILE
text room.txt list.txt|usage: ggdata text [--scramble M] FILE
text --pretty room.txt|usage: ggdata text [--scramble M] FILE
binary room.txt|usage: ggdata binary [--scramble M] FILE -o OUT
binary room.txt -o|usage: ggdata binary [--scramble M] FILE -o OUT
check -o out.bin room.txt|usage: ggdata check [--scramble M] FILE
store room.txt|usage: ggdata store [--scramble M] FILE -o OUT
store --scramble 1 room.txt -o a.dat -o b.dat|usage: ggdata store [--scramble M] FILE -o OUT
text --scramble 3 room.txt|ggdata: --scramble takes 0, 1 or 2, not 3
text --scramble one room.txt|ggdata: --scramble takes 0, 1 or 2, not one
check room.txt --scramble|ggdata: --scramble needs a mode
CASES
    ;;
unreadable)
    run text missing.txt
    expect_status 1 text missing.txt
    expect_empty out
    expect_stderr_line "ggdata: cannot read missing.txt: No such file or directory"

    mkdir folder
    run check folder
    expect_status 1 check folder
    expect_stderr_line "ggdata: cannot read folder: Is a directory"

    run text list.txt
    expect_status 1 text list.txt
    expect_empty out
    expect_stderr_line "ggdata: list.txt: the top level is not a dictionary"

    run binary room.txt -o no-such-folder/room.bin
    expect_status 1 binary room.txt -o no-such-folder/room.bin
    expect_stderr_line "ggdata: cannot write no-such-folder/room.bin"
    ;;
store)
    crlf room.expected >room.crlf
    # Mode 0 is the plain store the user preferences are: the bare text.
    for args in "store room.txt -o Prefs.json" "store --scramble 0 room.txt -o Prefs.json"; do
        rm -f Prefs.json
        # shellcheck disable=SC2086
        run $args
        expect_status 0 $args
        expect_empty out
        expect_empty err
        cmp -s Prefs.json room.crlf || fail "ggdata $args did not write the bare text"
    done

    # Scrambled stores read back through --scramble with every command, from
    # either input form.
    run binary room.txt -o room.bin
    for mode in 1 2; do
        run store --scramble "$mode" room.bin -o "store$mode.dat"
        expect_status 0 store --scramble "$mode" room.bin -o "store$mode.dat"
        expect_empty err
        size=$(stat -c %s "store$mode.dat")
        [ $((size % 8)) -eq 0 ] || fail "store$mode.dat is $size bytes, not whole blocks"
        grep -q "Harbour" "store$mode.dat" && fail "store$mode.dat holds plain text"

        run text --scramble "$mode" "store$mode.dat"
        expect_status 0 text --scramble "$mode" "store$mode.dat"
        expect_stdout_file room.crlf
        expect_empty err

        run check --scramble "$mode" "store$mode.dat"
        expect_status 0 check --scramble "$mode" "store$mode.dat"

        run binary --scramble "$mode" "store$mode.dat" -o "again$mode.bin"
        expect_status 0 binary --scramble "$mode" "store$mode.dat" -o "again$mode.bin"
        cmp -s room.bin "again$mode.bin" || fail "the binary form of store$mode.dat differs from room.bin"
    done

    run store --scramble 1 room.txt -o no-such-folder/Save.dat
    expect_status 1 store --scramble 1 room.txt -o no-such-folder/Save.dat
    expect_stderr_line "ggdata: cannot write no-such-folder/Save.dat"
    ;;
scramble)
    run store --scramble 1 room.txt -o Save.dat
    run store --scramble 2 room.txt -o db.sqlite
    head -c 16 Save.dat >cut.dat
    head -c 17 Save.dat >odd.dat
    # One byte changed in the middle of the envelope.
    { head -c 20 Save.dat; printf 'Z'; tail -c +22 Save.dat; } >damaged.dat
    cmp -s Save.dat damaged.dat && fail "damaged.dat was not changed"
    while IFS='|' read -r mode file; do
        for command in text check; do
            run "$command" --scramble "$mode" "$file"
            expect_status 1 "$command" --scramble "$mode" "$file"
            expect_empty out
            expect_stderr_line "ggdata: $file: does not unwrap as a scrambled store of mode $mode (another key, damaged or truncated)"
        done
    done <<'CASES'
1|db.sqlite
2|Save.dat
1|cut.dat
1|odd.dat
1|damaged.dat
1|room.txt
1|empty.txt
CASES

    run binary --scramble 2 Save.dat -o out.bin
    expect_status 1 binary --scramble 2 Save.dat -o out.bin
    [ ! -e out.bin ] || fail "a failed unwrap still wrote out.bin"

    run text --scramble 1 missing.dat
    expect_status 1 text --scramble 1 missing.dat
    expect_stderr_line "ggdata: cannot read missing.dat: No such file or directory"
    ;;
*)
    fail "unknown case"
    ;;
esac

[ "$failures" -eq 0 ]
