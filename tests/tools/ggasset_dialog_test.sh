#!/bin/bash
# Runs `ggasset dialog` from outside on dialog scripts the script writes: the
# command lines with their once keys, the broken and unreached nodes, the
# engine's parse messages on stderr with exit 1, and usage errors.
# Usage: ggasset_dialog_test.sh CASE GGASSET FIXTURES_DIR
set -u

case_name=$1
TOOL=$2
# shellcheck source=tool_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/tool_test_lib.sh" "$3"

expect_stdout() {
    printf '%s\n' "$1" >expected
    cmp -s out expected || fail "stdout differs: $(diff out expected | head -20)"
}

case "$case_name" in
report)
    mkdir -p talks
    cat >talks/Meet.zudo <<'ZUDO'
// A first meeting.
#define GREETING "Hello"
=== start ===
bob: GREETING [once]
1 "Who are you?" -> who [showonce]
2 "Bye." -> exit

=== who ===
{ met <- 1 }
-> shop
=== attic ===
-> start
ZUDO
    run dialog --dir talks Meet.zudo
    expect_status 0 dialog Meet.zudo
    expect_empty err
    expect_stdout '3 9 "start" -
4 1 "bob" "Hello" if "?Meet.zudo1"
5 12 - -
6 100 "\"Who are you?\"" "who" if "#Meet.zudo1"
7 101 "\"Bye.\"" "exit"
7 11 - -
8 9 "who" -
9 8 " met <- 1 " -
10 10 "shop" -
11 9 "attic" -
12 10 "start" -
missing 10 "shop"
unreached "attic"'
    ;;
refused)
    printf '=start=\nbob: "a"\nelse\n' >Bad.zudo
    run dialog Bad.zudo
    expect_status 1 dialog Bad.zudo
    expect_empty out
    expect_stderr_line "ggasset: Bad.zudo(3) If/Else/Endif mismatch"
    printf '=start=\n{ a <- 1\n' >Open.zudo
    run dialog Open.zudo
    expect_status 1 dialog Open.zudo
    expect_stderr_line "ggasset: Open.zudo(2) Code block is not closed."
    printf '== exit ==\n' >Exit.zudo
    run dialog Exit.zudo
    expect_status 1 dialog Exit.zudo
    expect_stderr_line "ggasset: Dialog Exit.zudo(1): Node can't be named 'exit'."
    run dialog Absent.zudo
    expect_status 1 dialog Absent.zudo
    expect_stderr_line "ggasset: File 'Absent.zudo' not found."
    ;;
usage)
    expect_usage_errors <<'CASES'
dialog;ggasset: missing NAME;usage: ggasset dialog [--dir DIR] FILE
dialog a.zudo b.zudo;ggasset: unexpected argument b.zudo;usage: ggasset dialog [--dir DIR] FILE
CASES
    run dialog --help
    expect_status 0 dialog --help
    grep -q "unreached NAME" out || fail "dialog --help lacks the output format: $(cat out)"
    ;;
*)
    fail "unknown case"
    ;;
esac
[ "$failures" -eq 0 ]
