#!/bin/bash
# Plays the sample game's walkthrough on the packed archives, as a shipped
# game runs: from the archive folder, headless, with fixed frames and seed.
# It must print the story's milestones in order, end by itself (the credits
# quit the game; --expect-quit makes a run that waits past its input fail
# with status 4) with exit status 0, and draw the frames of reference/
# (frame-NNNN.png is the picture after frame NNNN) within the tolerance.
#
# The tolerance (demo/ScreenCompare.h): a pixel counts as different when a
# channel differs by more than 8 levels, and at most 0.25% of the screen
# (2,304 pixels) may differ. Measured on Mesa's llvmpipe: the sanitizer and
# the release build draw every reference frame identically to each other,
# and within 131 pixels of the references. The channel tolerance is for
# other drivers, which may round blending, filtering and the light falloff
# by a few levels; a line of text moved by a pixel (6,000 pixels and more)
# is past it, so the references belong to the machines CI runs on. A story
# fault is larger: the smallest, Maro hidden on the quay, changes 4,323
# pixels (0.47%), an inventory slot 9,216 (1%), a room or a dialog most of
# the screen, while one row of changed pixels (1,280) passes;
# screen_compare_tests shows each on the reference frames.
#
# Usage: demo_walkthrough.sh CASE VELMORA TOOLS_BIN GAME_DIR LSAN_SUPPRESSIONS COMPARE
#   CASE walkthrough  replays and checks (the ctest case)
#   CASE compare      the comparison fails on a picture of another frame
#   CASE update       replays and rewrites the reference pictures (by hand,
#                     after a change that is meant to alter them)
case_name=$1
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
velmora=$(absolute "$2")
tools=$(absolute "$3")
mkdir -p "$4"
game=$(absolute "$4")
compare=$(absolute "$6")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
references=$here/demo/reference
milestones=$here/demo/milestones.txt
input=$root/content/demo/walkthrough.input
# The credits end the game about frame 6,110; the input's last event, at
# frame 7,000, is there only to keep the replay going, so a run still going
# at the late frame did not quit by itself.
last_frame=8000
late_frame=6900

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
export LSAN_OPTIONS="suppressions=$(absolute "$5"):print_suppressions=0"
mkdir -p "$XDG_DATA_HOME"
failures=0
fail() {
    echo "FAIL [$case_name]: $*" >&2
    failures=$((failures + 1))
}

frame_of() {
    local name=${1##*/frame-}
    echo $((10#${name%.png}))
}

# replay: builds the archives when they are out of date, then plays the
# walkthrough from the archive folder with a screenshot at every reference
# frame and one at the late frame.
replay() {
    VELMORA_GAME_DIR=$game bash "$root/scripts/build-content.sh" "$tools" 2>"$work/content.err" ||
        { fail "content build: $(cat "$work/content.err")"; return; }
    local shots=()
    for reference in "$references"/frame-*.png; do
        shots+=(--screenshot-at "$(frame_of "$reference"):$work/$(basename "$reference")")
    done
    (cd "$game" && "$velmora" --headless --fixed-dt 0.016 --seed 1 --print-stdout --expect-quit --input "$input" \
        --frames "$last_frame" "${shots[@]}" --screenshot-at "$late_frame:$work/late.png" \
        >"$work/out" 2>"$work/err" </dev/null)
    status=$?
}

case "$case_name" in
walkthrough)
    replay
    [ "$status" -eq 0 ] || fail "exit $status: $(grep -v '^ALSA\|^AL lib' "$work/err" | tail -5)"
    grep '^milestone: ' "$work/out" >"$work/milestones"
    diff -u "$milestones" "$work/milestones" >&2 || fail "the milestones differ from $milestones"
    [ ! -e "$work/late.png" ] || fail "the game was still running at frame $late_frame: the credits did not quit"
    for reference in "$references"/frame-*.png; do
        shot=$work/$(basename "$reference")
        if [ ! -s "$shot" ]; then
            fail "no screenshot of frame $(frame_of "$reference")"
            continue
        fi
        "$compare" "$reference" "$shot" >"$work/compare" 2>&1 ||
            fail "frame $(frame_of "$reference"): $(cat "$work/compare")"
    done
    ;;
compare)
    # Two different reference frames must not pass for each other, and each
    # must match itself exactly.
    pictures=("$references"/frame-*.png)
    [ "${#pictures[@]}" -ge 2 ] || fail "fewer than two reference pictures"
    "$compare" "${pictures[0]}" "${pictures[0]}" >"$work/same" || fail "a picture does not match itself"
    grep -q "^match: 0 of 921600 pixels" "$work/same" || fail "itself: $(cat "$work/same")"
    "$compare" "${pictures[0]}" "${pictures[1]}" >"$work/other"
    [ $? -eq 1 ] || fail "two different frames matched: $(cat "$work/other")"
    "$compare" "${pictures[0]}" "$work/missing.png" >/dev/null 2>"$work/missing"
    [ $? -eq 2 ] || fail "a missing file: expected exit 2"
    ;;
update)
    replay
    [ "$status" -eq 0 ] || fail "exit $status"
    for reference in "$references"/frame-*.png; do
        cp "$work/$(basename "$reference")" "$reference" || fail "no screenshot for $reference"
    done
    ;;
*)
    fail "unknown case"
    ;;
esac
[ "$failures" -eq 0 ]
