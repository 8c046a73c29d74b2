#!/bin/bash
# Runs mossy from outside and checks what users and scripts rely on: the
# preprocessed text, the token listing, the compile-error line and exit
# status, the check of a whole script, and the usage answers.
# Usage: mossy_test.sh CASE MOSSY FIXTURES_DIR
set -u

case_name=$1
TOOL=$2
# shellcheck source=tool_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/tool_test_lib.sh" "$3"

case "$case_name" in
pp)
    # Definitions and hidden sections become blank lines, macros expand and
    # line comments go; the lines stay where they were.
    run pp macros.mossy
    expect_status 0 pp macros.mossy
    expect_empty err
    cmp -s out macros.pp || fail "pp output differs from macros.pp: $(diff out macros.pp)"

    printf '#else\nx = 1\n' >else.mossy
    run pp else.mossy
    expect_status 2 pp else.mossy
    expect_empty out
    expect_stderr_line "mossy: Internal Preprocessor error: 496 (else.mossy:1)"

    run pp missing.mossy
    expect_status 1 pp missing.mossy
    expect_stderr_line "mossy: Can't open file 'missing.mossy'"
    ;;
tokens)
    # Every kind of token, blank lines (the next token keeps the line where
    # the skipping began), a verbatim string across lines, the special names
    # and the final line end.
    run tokens sample.mossy
    expect_status 0 tokens sample.mossy
    expect_empty err
    cmp -s out sample.tokens || fail "listing differs from sample.tokens: $(diff out sample.tokens)"

    # The compiler reads preprocessed text, and so does the listing.
    run tokens macros.mossy
    expect_status 0 tokens macros.mossy
    cmp -s out macros.tokens || fail "listing differs from macros.tokens: $(diff out macros.tokens)"

    # Bytes above 127 outside strings come out as negative codes; the
    # listing goes on after them.
    printf 'a\303b' >high.mossy
    run tokens high.mossy
    expect_status 0 tokens high.mossy
    printf '1 258 TK_IDENTIFIER a\n1 -61 %s\n1 258 TK_IDENTIFIER b\n1 10 TK_EOL\n' "'\\xc3'" >high.expected
    cmp -s out high.expected || fail "high bytes listed as: $(cat out)"

    printf '' >empty.mossy
    run tokens empty.mossy
    expect_status 0 tokens empty.mossy
    [ "$(cat out)" = "1 10 TK_EOL" ] || fail "an empty file lists: $(cat out)"
    ;;
lexer-errors)
    # The tokens before the error are listed; the error is FILE(LINE) MESSAGE
    # with the line of the token being read, and the status is 2.
    run tokens hex.mossy
    expect_status 2 tokens hex.mossy
    expect_stderr_line "hex.mossy(2) too many digits for an Hex number"
    [ "$(tail -n 1 out)" = "2 61 '='" ] || fail "listing before the error ends with: $(tail -n 1 out)"
    [ "$(wc -l <out)" -eq 8 ] || fail "listing before the error has $(wc -l <out) lines"

    run tokens comment.mossy
    expect_status 2 tokens comment.mossy
    expect_stderr_line 'comment.mossy(2) missing "*/" in comment'

    while IFS=';' read -r bytes message; do
        printf "$bytes" >bad.mossy
        run tokens bad.mossy
        expect_status 2 tokens "$bytes"
        expect_stderr_line "bad.mossy(1) $message"
    done <<'CASES'
x \001;unexpected character(control)
"open;unfinished string
"a\\qb";unrecognised escape char
'';empty constant
09 019;invalid octal number
CASES

    run tokens missing.mossy
    expect_status 1 tokens missing.mossy
    expect_empty out
    expect_stderr_line "mossy: Can't open file 'missing.mossy'"
    ;;
check)
    # A clean script, imports included, prints nothing.
    printf 'import("lib.mossy")\nfunction f(a, b = 2) {\n    return a + b\n}\n' >main.mossy
    printf 'global g = { name = "lib" }\n' >lib.mossy
    run check main.mossy
    expect_status 0 check main.mossy
    expect_empty out
    expect_empty err

    # The first compile error is FILE(LINE) MESSAGE with status 2, whichever
    # file it is in, after the preprocessor has had the text.
    while IFS=';' read -r source file message; do
        printf "$source" >bad.mossy
        printf 'y = 1 / 0\n' >lib.mossy
        run check bad.mossy
        expect_status 2 check "$source"
        expect_empty out
        expect_stderr_line "$file $message"
    done <<'CASES'
x = 1\nif (c) x = 1\nelse x = 2\n;bad.mossy(3);syntax error, unexpected TK_ELSE, expecting $end
#define TWO 2\nlocal a\nlocal a = TWO\n;bad.mossy(3);local a already defined
x = "open\n;bad.mossy(1);newline in a constant
import("lib.mossy")\n;lib.mossy(1);divide by 0
import("none.mossy")\n;bad.mossy(1);Can't open file 'none.mossy'
// the import is named on its own line\nimport("none.mossy")\nx = 1\ny = 2\n;bad.mossy(2);Can't open file 'none.mossy'
CASES

    # Imports are found beside the importing file, then in each -I folder.
    mkdir -p game/Scripts extra
    printf 'import("Story.mossy")\nimport("Extra.mossy")\n' >game/Scripts/Boot.mossy
    printf 'story <- 1\n' >game/Scripts/Story.mossy
    printf 'extra <- 1\n' >extra/Extra.mossy
    run check game/Scripts/Boot.mossy -I extra
    expect_status 0 check with -I
    expect_empty err
    run check game/Scripts/Boot.mossy
    expect_status 2 check without -I
    expect_stderr_line "game/Scripts/Boot.mossy(2) Can't open file 'Extra.mossy'"

    run check missing.mossy
    expect_status 1 check missing.mossy
    expect_stderr_line "mossy: Can't open file 'missing.mossy'"

    # A generated statement may chain operators by the ten thousand; code
    # generation recurses over the tree, so expressions may nest 12,000 levels
    # and one level more is a compile error on the statement's line instead of
    # a native stack overflow. A chain of COUNT operands counts COUNT levels.
    while IFS=';' read -r head part count status; do
        {
            printf 'local x = 1\nlocal t = {}\nlocal f = null\n\n'
            printf 'local y = %s' "$head"
            for ((i = 1; i < count; ++i)); do printf '%s' "$part"; done
            printf '\n'
        } >long.mossy
        run check long.mossy
        expect_status "$status" check "$count operands of '$part'"
        expect_empty out
        if [ "$status" -eq 0 ]; then
            expect_empty err
        else
            expect_stderr_line "long.mossy(5) Expression too complex."
        fi
    done <<'CASES'
x; + x;10000;0
x; + x;12000;0
x; + x;12001;2
x; + x;50000;2
t;.a;12000;0
t;.a;12001;2
f;();12001;2
t;[0];12001;2
CASES
    ;;
compile)
    # The bundle holds every function; dumping it lists the same instructions
    # as dumping the source, without locals, comments or labels.
    printf 'local n = 5\nfunction f(a) {\n    return t.x\n}\n' >prog.mossy
    run compile prog.mossy -o prog.moss --optimize cs
    expect_status 0 compile prog.mossy
    expect_empty out
    expect_empty err
    run dump prog.moss
    expect_status 0 dump prog.moss
    [ "$(grep -c '^-- Function ' out)" -eq 2 ] || fail "bundle dump lists: $(cat out)"
    grep -Fxq '[1]   OP_SET_LOCAL 0' out || fail "\"s\" did not make OP_SET_LOCAL: $(cat out)"
    grep -Fxq '[3]   OP_INDEX 1' out || fail "\"c\" did not fold the key: $(cat out)"
    grep -q 'OP_PUSH_CONST' <(sed -n '/Function f /,$p' out) && fail "\"c\" left the key push: $(cat out)"

    # A compile error writes nothing.
    printf 'break\n' >bad.mossy
    run compile bad.mossy -o bad.moss
    expect_status 2 compile bad.mossy
    expect_stderr_line "bad.mossy(1) Using 'break' in a non-breakable block."
    [ ! -e bad.moss ] || fail "a failed compile wrote bad.moss"

    # A cut bundle stops the listing.
    head -c 40 prog.moss >cut.moss
    run dump cut.moss
    expect_status 1 dump cut.moss
    expect_stderr_line "mossy: cut.moss: cannot load the record at offset 0 (-105)"
    ;;
dump)
    # A source file is compiled and listed with labels, locals and comments.
    printf 'PRAGMA("dumpFunction")\nlocal c = 1\nwhile (c) { c = c ? 1 : 0 }\n' >loop.mossy
    run dump loop.mossy --optimize 0
    expect_status 0 dump loop.mossy
    cat >loop.expected <<'LISTING'
.local 0 this
.local 1 c
.const 0 int 1
.const 1 string "c"
[2]   OP_PUSH_CONST 0 // (int)1
[2]   OP_STORE_LOCAL 1 // c
[3] $while_top000003::
[3]   OP_PUSH_LOCAL 1 // c
[3]   OP_JUMP_FALSE 0 // $while_exit000004:
[3]   OP_PUSH_LOCAL 1 // c
[3]   OP_TERNARY 129
[3]   OP_STORE_LOCAL 1 // c
[3]   OP_JUMP 0 // $while_top000003:
[3] $while_exit000004::
[4]   OP_RETURN 0
LISTING
    tail -n +2 out | cmp -s - loop.expected || fail "listing differs: $(tail -n +2 out | diff - loop.expected)"
    ;;
usage)
    run --help
    expect_status 0 --help
    head -n 1 out | grep -Fxq "usage: mossy COMMAND [ARGS]" || fail "--help does not start with the usage line"
    expect_empty err
    for command in pp tokens "check"; do
        run "$command" --help
        expect_status 0 "$command" --help
        expected="usage: mossy $command FILE"
        [ "$command" = check ] && expected="$expected [-I DIR]..."
        head -n 1 out | grep -Fxq "$expected" || fail "$command --help lacks its usage line"
        expect_empty err
    done

    expect_usage_errors <<'CASES'
;mossy: missing COMMAND;usage: mossy COMMAND [ARGS]
frob a.mossy;mossy: unknown command frob;usage: mossy COMMAND [ARGS]
pp;mossy: missing arguments;usage: mossy pp FILE
pp a.mossy b.mossy;mossy: unexpected argument b.mossy;usage: mossy pp FILE
tokens;mossy: missing arguments;usage: mossy tokens FILE
tokens a.mossy b.mossy;mossy: unexpected argument b.mossy;usage: mossy tokens FILE
tokens -x a.mossy;mossy: unknown option -x;usage: mossy tokens FILE
check;mossy: missing arguments;usage: mossy check FILE [-I DIR]...
compile a.mossy;mossy: missing -o OUT;usage: mossy compile FILE -o OUT [--optimize FLAGS] [-I DIR]...
compile a.mossy -o;mossy: missing OUT after -o;usage: mossy compile FILE -o OUT [--optimize FLAGS] [-I DIR]...
dump a.mossy -o x;mossy: unknown option -o;usage: mossy dump FILE [--optimize FLAGS]
CASES
    ;;
*)
    fail "unknown case"
    ;;
esac

[ "$failures" -eq 0 ]
