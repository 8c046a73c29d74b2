#!/bin/bash
# The layer check on scratch trees: a copy of the real src/ passes until one
# upward include is planted in it, and small trees show each rule (allowed
# includes pass, an upward one is named with its file and line, includes
# that are no layer are ignored, a folder that is no layer fails).
# Usage: check_layers_test.sh CHECKER SOURCE_ROOT
set -uo pipefail
checker=$1
source_root=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# expect NAME TREE STATUS [TEXT]: the checker on TREE exits STATUS and, when
# TEXT is given, prints it on standard error.
expect() {
    local name=$1 tree=$2 status=$3 text=${4:-}
    local output actual
    output=$(bash "$checker" "$tree" 2>&1 >/dev/null)
    actual=$?
    if [ "$actual" -ne "$status" ]; then
        echo "FAIL $name: exit $actual, expected $status; said: $output"
        failures=$((failures + 1))
    elif [ -n "$text" ] && ! grep -qxF "  $text" <<<"$output"; then
        echo "FAIL $name: expected the line '$text'; said: $output"
        failures=$((failures + 1))
    else
        echo "ok $name"
    fi
}

# put TREE FILE LINE...: writes the lines as the file, under TREE.
put() {
    local tree=$1 file=$2
    shift 2
    mkdir -p "$(dirname "$tree/$file")"
    printf '%s\n' "$@" >"$tree/$file"
}

copy=$scratch/copy
mkdir -p "$copy"
cp -r "$source_root/src" "$copy/"
expect "the real tree passes" "$copy" 0
target=$copy/src/render/GGRenderNode.cpp
line=$(($(wc -l <"$target") + 1))
echo '#include "app/GGBaseApp.h"' >>"$target"
expect "a planted include of app in render fails" "$copy" 1 "src/render/GGRenderNode.cpp:$line: render may not include app/"

allowed=$scratch/allowed
put "$allowed" src/core/GGA.h '#include "core/GGB.h"'
put "$allowed" src/world/GGRoom.cpp '#include "core/GGA.h"' '#include "script/MossyVM.h"' '#include "render/GGImage.h"'
put "$allowed" src/app/GGApp.cpp '#include "sound/GGSound.h"' '#include <render/GGImage.h>' '#include "MossyParser.h"'
put "$allowed" src/velmora/main.cpp '#include "game/GGGame.h"' '#include "world/GGRoom.h"'
expect "allowed, angled and local includes pass" "$allowed" 0

indented=$scratch/indented
put "$indented" src/core/GGLog.cpp '// text' '  #  include "script/MossyVM.h"'
expect "an indented upward include is found" "$indented" 1 "src/core/GGLog.cpp:2: core may not include script/"

sideways=$scratch/sideways
put "$sideways" src/sound/GGBank.cpp '#include "core/GGData.h"' '#include "render/GGImage.h"'
expect "sound may not include render" "$sideways" 1 "src/sound/GGBank.cpp:2: sound may not include render/"

shell=$scratch/shell
put "$shell" src/app/GGApp.cpp '#include "world/GGRoom.h"' '#include "game/GGGame.h"'
expect "app names both game and world" "$shell" 1 "src/app/GGApp.cpp:1: app may not include world/"
expect "app names both game and world (second line)" "$shell" 1 "src/app/GGApp.cpp:2: app may not include game/"

stray=$scratch/stray
put "$stray" src/extra/GGThing.cpp '#include "core/GGA.h"'
expect "a folder that is no layer fails" "$stray" 1 "src/extra/GGThing.cpp: folder 'extra' is not a layer; add it to scripts/check_layers.sh"

if [ "$failures" -gt 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "layer check: every case passed"
