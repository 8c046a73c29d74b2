#!/bin/bash
# Runs one script program through `mossy run` and checks what it printed
# against the files beside it: NAME.out (stdout, exact), NAME.err (stderr,
# exact; without it stderr must stay empty), NAME.status (the exit status;
# without it 0) and NAME.args (more options for the run). The program runs
# from its own folder under its bare name, so the messages name the file as
# NAME.mossy, as in "NAME.mossy(12) Divide by zero".
# Usage: run_script.sh MOSSY FILE [--refcount BITS]
set -u

if [ $# -ne 2 ] && [ $# -ne 4 ]; then
    echo "usage: run_script.sh MOSSY FILE [--refcount BITS]" >&2
    exit 2
fi
tool=$1
# The program runs from its own folder, so a relative tool path is made absolute first.
case $tool in
/*) ;;
*/*) tool=$PWD/$tool ;;
esac
folder=$(dirname "$2")
file=$(basename "$2")
name=${file%.mossy}
shift 2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$folder" || exit 1

# NAME.args, when present, holds further options for the run (such as --dt).
options=()
[ -f "$name.args" ] && read -r -a options <"$name.args"
# Preferences go to a scratch folder, never the per-user one; the code size
# the run reports on stderr is not part of any expectation.
"$tool" run --data-dir "$work/data" "${options[@]}" "$@" "$file" </dev/null >"$work/out" 2>"$work/all-err"
status=$?
sed -E '/^(\[[0-9:]+\] +)?Code size: [0-9,]+\r?$/d' "$work/all-err" >"$work/err"

failures=0
fail() {
    echo "FAIL [$name]: $*" >&2
    failures=$((failures + 1))
}

expected_status=0
[ -f "$name.status" ] && expected_status=$(<"$name.status")
if [ "$status" -ne "$expected_status" ]; then
    fail "exit status $status, expected $expected_status"
fi

if ! cmp -s "$name.out" "$work/out"; then
    fail "stdout differs from $name.out (- expected, + actual):"
    diff -u "$name.out" "$work/out" | tail -n +3 >&2
fi

if [ -f "$name.err" ]; then
    if ! cmp -s "$name.err" "$work/err"; then
        fail "stderr differs from $name.err (- expected, + actual):"
        diff -u "$name.err" "$work/err" | tail -n +3 >&2
    fi
elif [ -s "$work/err" ]; then
    fail "stderr should be empty; it holds:"
    head -c 2000 "$work/err" >&2
fi

[ "$failures" -eq 0 ]
