#!/bin/bash
# Runs the walkbox commands of ggasset from outside: the exact points on
# stdout that room designers compare against, the exit status, and the
# engine's warnings on stderr.
# Usage: ggasset_path_test.sh CASE GGASSET FIXTURES_DIR
set -u

case_name=$1
TOOL=$2
# shellcheck source=tool_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/tool_test_lib.sh" "$3"

# expect_out LINES... : stdout is exactly these lines.
expect_out() {
    printf '%s\n' "$@" >expected
    cmp -s out expected || fail "stdout differs: $(diff out expected | head -20)"
}

case "$case_name" in
path)
    # Around the gap on the shorter side; a straight walk; a start outside
    # every area that needs a search leads with itself (and, both sides being
    # equally long, goes by the first node "walkboxes" lists); negative
    # numbers are coordinates, not options.
    while IFS='|' read -r args expected; do
        # shellcheck disable=SC2086
        run path Yard.derov $args
        expect_status 0 path $args
        # One point a line, written X_Y in the table.
        # shellcheck disable=SC2086
        printf '%s\n' $expected | tr '_' ' ' >expected
        cmp -s out expected || fail "path $args: stdout differs: $(diff out expected | head -20)"
        expect_empty err
    done <<'CASES'
120 50 120 250|120_50 100_100 100_200 120_250
180 250 180 50|180_250 200_200 200_100 180_50
10 10 90 40.5|10_10 90_40.5
-20.5 10 150 150|0_10 100_150
150 -40 150 250|150_-40 150_0 100_100 100_200 150_250
CASES
    ;;
island)
    # The island stays unwalkable and a goal on it ends on the gap's rim;
    # every refused walkbox and the island are warnings naming the room.
    run path Island.derov 150 50 150 145
    expect_status 0 path Island.derov
    expect_out "150 50" "150 100"
    expect_stderr_line "ggasset: Room 'Island': Walkbox polygon is less than 4 points."
    expect_stderr_line "ggasset: Room 'Island': Walkbox 'broken' has a corner outside the allowed range."
    expect_stderr_line "ggasset: Room 'Island': Non Hole in poly at a child level, see Quil, this shouldnt happen!"
    run walkboxes Island.derov
    expect_status 0 walkboxes Island.derov
    grep -q "^area 1 hole 2 nested: " out || fail "the island is not a nested hole: $(cat out)"
    [ "$(grep -c '^walkbox ' out)" -eq 5 ] || fail "expected 5 walkboxes: $(cat out)"
    ;;
nopath)
    run path Empty.derov 1 1 5 5
    expect_status 0 path Empty.derov
    expect_out "no path"
    expect_stderr_line "ggasset: Unable to find a good start Pos"
    run clamp Empty.derov 1.5 2.5
    expect_status 0 clamp Empty.derov
    expect_out "1.5 2.5"
    ;;
clamp)
    while IFS='|' read -r args expected; do
        # shellcheck disable=SC2086
        run clamp Yard.derov $args
        expect_status 0 clamp $args
        expect_out "$expected"
        expect_empty err
    done <<'CASES'
150.7 -30|150 0
42.9 17.2|42 17
150 150|150 100
310 400|300 300
CASES
    ;;
walkboxes)
    mkdir elsewhere
    cd elsewhere || exit 1
    run walkboxes --dir .. Yard.derov
    expect_status 0 walkboxes --dir .. Yard.derov
    cmp -s out ../Yard.walkboxes || fail "stdout differs: $(diff out ../Yard.walkboxes | head -20)"
    expect_empty err
    ;;
unreadable)
    for command in "path Missing.derov 1 1 2 2" "clamp Missing.derov 1 1" "walkboxes Missing.derov"; do
        # shellcheck disable=SC2086
        run $command
        expect_status 1 $command
        expect_empty out
        expect_stderr_line "ggasset: cannot read room file Missing.derov"
    done
    echo "[ not a room" >Broken.derov
    run walkboxes Broken.derov
    expect_status 1 walkboxes Broken.derov
    expect_stderr_line "ggasset: cannot read room file Broken.derov"
    ;;
usage)
    run path --help
    expect_status 0 path --help
    head -n 1 out | grep -Fxq "usage: ggasset path [--dir DIR] ROOM.derov X1 Y1 X2 Y2" || fail "path --help lacks its usage line"
    expect_usage_errors <<'CASES'
path;ggasset: missing NAME;usage: ggasset path [--dir DIR] ROOM.derov X1 Y1 X2 Y2
path Yard.derov 1 2 3;ggasset: missing coordinates;usage: ggasset path [--dir DIR] ROOM.derov X1 Y1 X2 Y2
path Yard.derov 1 2 3 4 5;ggasset: unexpected argument 5;usage: ggasset path [--dir DIR] ROOM.derov X1 Y1 X2 Y2
path Yard.derov 1 2 x 4;ggasset: not a number: x;usage: ggasset path [--dir DIR] ROOM.derov X1 Y1 X2 Y2
clamp Yard.derov 1 nan;ggasset: not a number: nan;usage: ggasset clamp [--dir DIR] ROOM.derov X Y
clamp Yard.derov 1;ggasset: missing coordinates;usage: ggasset clamp [--dir DIR] ROOM.derov X Y
walkboxes Yard.derov 1;ggasset: unexpected argument 1;usage: ggasset walkboxes [--dir DIR] ROOM.derov
CASES
    ;;
*)
    fail "unknown case"
    ;;
esac

[ "$failures" -eq 0 ]
