#!/bin/bash
# Runs ggdata from outside and checks what users and scripts rely on: the
# exact bytes on stdout, the exit status and the messages on stderr.
# Usage: ggdata_test.sh CASE GGDATA FIXTURES_DIR
# The expected text files are kept with plain line ends; the tool writes
# CRLF, so they are converted before comparing.
set -u

case_name=$1
ggdata=$2
fixtures=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$fixtures"/* "$work"/
cd "$work" || exit 1

failures=0
fail() {
    echo "FAIL [$case_name]: $*" >&2
    failures=$((failures + 1))
}

# run ARGS... : runs the tool, leaving stdout in out, stderr in err, status in status.
run() {
    "$ggdata" "$@" </dev/null >out 2>err
    status=$?
}

expect_status() {
    [ "$status" -eq "$1" ] || fail "ggdata ${*:2}: exit $status, expected $1; stderr: $(cat err)"
}

expect_stdout_file() {
    cmp -s out "$1" || fail "stdout differs from $1: $(od -c out | head -20)"
}

expect_empty() {
    [ ! -s "$1" ] || fail "$1 should be empty: $(head -c 400 "$1")"
}

# expect_stderr_line TEXT : one line of stderr is exactly TEXT.
expect_stderr_line() {
    grep -Fxq -- "$1" err || fail "stderr lacks the line '$1'; it holds: $(cat err)"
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

    for command in "text" "binary" "check"; do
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
text|usage: ggdata text FILE
text room.txt list.txt|usage: ggdata text FILE
text --pretty room.txt|usage: ggdata text FILE
binary room.txt|usage: ggdata binary FILE -o OUT
binary room.txt -o|usage: ggdata binary FILE -o OUT
check -o out.bin room.txt|usage: ggdata check FILE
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
*)
    fail "unknown case"
    ;;
esac

[ "$failures" -eq 0 ]
