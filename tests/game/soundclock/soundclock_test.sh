#!/bin/bash
# A game that waits on its sounds, replayed three times on a fixed frame
# step: each run must print the same times, whatever the audio device does
# (there is none here), and each wait must last the sound's length in
# frames (0.25 s: 16 frames of 0.016 s).
# Usage: soundclock_test.sh VELMORA GGASSET FOLDER LSAN_SUPPRESSIONS
velmora=$1
ggasset=$2
folder=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
export LSAN_OPTIONS="suppressions=$4:print_suppressions=0"
failures=0
fail() {
    echo "FAIL [soundclock]: $*" >&2
    failures=$((failures + 1))
}
cp -r "$folder/game" "$work/game"
cp "$folder/../saves/game/bank/tone.wav" "$work/game/bank/"
mkdir -p "$work/game/Sounds"
"$ggasset" bank build "$work/game/bank" -o "$work/game/Sounds/Clock" >"$work/bank.out" 2>&1 ||
    { fail "bank build: $(cat "$work/bank.out")"; exit 1; }
for run in 1 2 3; do
    "$velmora" --headless --game-dir "$work/game" --fixed-dt 0.016 --seed 1 --frames 600 --print-stdout \
        >"$work/out$run" 2>"$work/err$run" </dev/null
    status=$?
    [ "$status" -eq 0 ] || fail "run $run: exit $status: $(tail -3 "$work/err$run")"
done
[ "$(grep -c '^wait' "$work/out1")" -eq 3 ] || fail "three waits expected: $(cat "$work/out1")"
cmp -s "$work/out1" "$work/out2" && cmp -s "$work/out1" "$work/out3" ||
    fail "the runs differ: $(paste -d'|' "$work/out1" "$work/out2" "$work/out3")"
# The first frame that moves the sound past 0.25 s ends it; the script sees
# that on its next wait, so a wait lasts a few frames beyond the length.
while read -r _ number _ _ seconds _; do
    awk -v s="$seconds" 'BEGIN { exit !(s >= 0.25 && s <= 0.25 + 4 * 0.016) }' ||
        fail "wait $number lasted $seconds s, not the sound's 0.25 s"
done < <(grep '^wait' "$work/out1")
[ "$failures" -eq 0 ]
