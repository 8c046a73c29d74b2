#!/bin/bash
# Runs every example of a guide page: each ```mossy block is a program that
# `mossy run` must print exactly the ```output block after it for, with
# nothing on standard error and exit status 0. A page whose blocks do not
# pair up fails too, so an example cannot lose its output unseen.
# Usage: guide_test.sh MOSSY PAGE
mossy=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
page=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL [$(basename "$page")]: $*" >&2
    failures=$((failures + 1))
}

# Splits the page into work/N.mossy and work/N.expected, numbered from 1, and
# prints the number of examples; a block of the wrong kind in the wrong place
# prints "unpaired LINE".
awk -v dir="$work" '
    /^```mossy$/ { if (want == "output") { print "unpaired " NR; exit } count++; file = dir "/" count ".mossy"; inside = 1; want = "output"; next }
    /^```output$/ { if (want != "output") { print "unpaired " NR; exit } file = dir "/" count ".expected"; printf "" > file; inside = 1; want = ""; next }
    /^```$/ { if (inside) { inside = 0; close(file); next } }
    inside { print > file }
    END { if (want == "output") print "unpaired end"; else print count + 0 }
' "$page" >"$work/count"
count=$(cat "$work/count")
case "$count" in
unpaired*) fail "a mossy block without its output block ($count)"; exit 1 ;;
0) ;;
esac
for ((n = 1; n <= count; n++)); do
    (cd "$work" && "$mossy" run "$n.mossy" >"$n.out" 2>"$n.err" </dev/null)
    status=$?
    [ "$status" -eq 0 ] || fail "example $n: exit $status: $(head -3 "$work/$n.err")"
    grep -v '^\[[0-9:]*\]  Code size' "$work/$n.err" >"$work/$n.err.rest"
    [ -s "$work/$n.err.rest" ] && fail "example $n wrote to standard error: $(head -3 "$work/$n.err.rest")"
    diff -u "$work/$n.expected" "$work/$n.out" >&2 || fail "example $n printed something else"
done
[ "$failures" -eq 0 ]
