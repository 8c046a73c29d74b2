#!/bin/bash
# Runs `ggasset bank` from outside: a folder with its description becomes a
# pair of banks whose listing is exact; mistakes in the description or a
# damaged bank give one message and exit 1, writing nothing.
# Usage: ggasset_bank_test.sh CASE GGASSET FIXTURES_DIR
set -u

case_name=$1
TOOL=$2
# shellcheck source=tool_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/tool_test_lib.sh" "$3"

mkdir sounds
mv bank.json ./*.wav ./*.ogg sounds/

case "$case_name" in
build)
    run bank build sounds -o Test
    expect_status 0 bank build sounds -o Test
    expect_empty err
    printf 'Test.bank: 3 events, 3 samples, 10900 bytes\nTest.strings.bank: 4 buses, 2 vcas, 9 paths\n' >expected
    cmp -s out expected || fail "build summary differs: $(cat out)"
    run bank list Test.bank
    expect_status 0 bank list Test.bank
    expect_empty err
    cmp -s out Test.list || fail "listing differs: $(diff out Test.list)"
    # The strings bank alone lists its buses and VCAs.
    run bank list Test.strings.bank
    expect_status 0 bank list Test.strings.bank
    grep -v '^  \|^event ' Test.list >expected
    cmp -s out expected || fail "strings listing differs: $(diff out expected)"
    # Building twice gives the same bytes.
    cp Test.bank First.bank
    run bank build sounds -o Test
    cmp -s Test.bank First.bank || fail "a second build differs"
    ;;
refused)
    while IFS='|' read -r change message; do
        cp sounds/bank.json saved.json
        sed -i "$change" sounds/bank.json
        rm -f Out.bank Out.strings.bank
        run bank build sounds -o Out
        expect_status 1 bank build "($change)"
        expect_empty out
        expect_stderr_line "$message"
        [ ! -e Out.bank ] && [ ! -e Out.strings.bank ] || fail "($change) wrote a bank"
        cp saved.json sounds/bank.json
    done <<'CASES'
s/"bus:\/music": { volume: 1 },//|ggasset: bank.json: bus bus:/music/ambience: its parent bus:/music is not declared
s/bus: "bus:\/effects"/bus: "bus:\/voices"/|ggasset: bank.json: event event:/sfx/step: bus "bus:/voices" is not declared
s/buses: \["bus:\/music"\]/buses: ["bus:\/speech"]/|ggasset: bank.json: vca vca:/music: bus "bus:/speech" is not declared
s/step2.wav/step3.wav/|ggasset: bank.json: event event:/sfx/step: step3.wav cannot be read
s/step2.wav/bank.json/|ggasset: bank.json: event event:/sfx/step: bank.json is neither .ogg nor .wav
s/theme.ogg/step2.ogg/|ggasset: bank.json: event event:/music/theme: step2.ogg cannot be read
s/pick: "parameter"/pick: "loudest"/|ggasset: bank.json: event event:/sfx/step: pick is "random", "sequential" or "parameter"
s/drives: "choice"/drives: "volume"/|ggasset: bank.json: event event:/sfx/step: pick "parameter" needs a parameter that drives "choice"
s/pitch: 1.5/pitch: 0/|ggasset: bank.json: event event:/sfx/step: volume, fadeout and min must be 0 or more, pitch above 0, and min not above max
s/"event:\/sfx\/click"/"event:\/sfx\/"/|ggasset: bank.json: "event:/sfx/" is not a path of the form event:/name
s/files: \["step1.wav"\] }/files: [] }/|ggasset: bank.json: event event:/sfx/click needs "files", a list of one or more sound files
s/files: \["step1.wav"\] }/files: ["step1.wav"], stream: 1 }/|ggasset: bank.json: event event:/sfx/click: only .ogg files stream (step1.wav)
s/"step1.wav", "step2.wav"\]/"step1.wav", "step2.wav"], stream: 1/|ggasset: bank.json: event event:/sfx/step: step1.wav is streamed by one event and not by another
CASES
    # A file that is not what its name says is caught when it is decoded.
    echo "not a sound" >sounds/step2.wav
    run bank build sounds -o Out
    expect_status 1 bank build with a bad WAV
    expect_stderr_line "ggasset: bank.json: event event:/sfx/step: step2.wav: not a WAV file (no RIFF WAVE header)"
    rm sounds/bank.json
    run bank build sounds -o Out
    expect_status 1 bank build without a description
    expect_stderr_line "ggasset: bank.json cannot be read"
    ;;
list)
    run bank build sounds -o Test
    expect_status 0 bank build sounds -o Test
    # A bank cut short, and a bank of the wrong kind beside it.
    head -c 30 Test.bank >Short.bank
    run bank list Short.bank
    expect_status 1 bank list Short.bank
    expect_empty out
    expect_stderr_line "ggasset: Short.bank: chunk SMPL runs past the end of the file"
    cp Test.bank Odd.bank
    cp Test.bank Odd.strings.bank
    run bank list Odd.bank
    expect_status 1 bank list Odd.bank
    expect_stderr_line "ggasset: Odd.bank: strings bank: not a strings bank"
    run bank list Missing.bank
    expect_status 1 bank list Missing.bank
    expect_stderr_line "ggasset: cannot read Missing.bank"
    ;;
usage)
    run bank --help
    expect_status 0 bank --help
    head -n 1 out | grep -Fxq "usage: ggasset bank build DIR -o NAME | bank list FILE" ||
        fail "bank --help lacks its usage line: $(head -n 1 out)"
    run --help
    grep -Fq "ggasset bank build DIR -o NAME | bank list FILE" out || fail "ggasset --help does not list bank"
    expect_usage_errors <<'CASES'
bank;ggasset: missing build or list;usage: ggasset bank build DIR -o NAME | bank list FILE
bank make sounds;ggasset: unknown bank command make;usage: ggasset bank build DIR -o NAME | bank list FILE
bank build sounds;ggasset: missing -o NAME;usage: ggasset bank build DIR -o NAME | bank list FILE
bank build -o Out;ggasset: missing DIR;usage: ggasset bank build DIR -o NAME | bank list FILE
bank build sounds -o;ggasset: -o needs a NAME;usage: ggasset bank build DIR -o NAME | bank list FILE
bank build sounds -o A -o B;ggasset: more than one -o;usage: ggasset bank build DIR -o NAME | bank list FILE
bank build sounds other -o A;ggasset: unexpected argument other;usage: ggasset bank build DIR -o NAME | bank list FILE
bank list;ggasset: missing FILE;usage: ggasset bank build DIR -o NAME | bank list FILE
bank list A.bank -o B;ggasset: list takes no -o;usage: ggasset bank build DIR -o NAME | bank list FILE
bank list A.bank --all;ggasset: unknown option --all;usage: ggasset bank build DIR -o NAME | bank list FILE
CASES
    ;;
*)
    fail "unknown case"
    ;;
esac

[ "$failures" -eq 0 ]
