#!/bin/bash
# Fails when a file under src/ includes a folder above its own layer, naming
# each such include as FILE:LINE with the layer that may not include it.
# The first folder under src/ is the layer; a quoted include "folder/..." of
# another layer must be one the table below allows. Includes of anything
# that is not a layer folder (system headers, generated headers, local
# files) are not checked. `scripts/check_layers.sh [ROOT]` checks ROOT/src
# (default: this checkout).
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

declare -A allowed=(
    [core]="core"
    [script]="core script"
    [render]="core render"
    [sound]="core sound"
    [world]="core script render world"
    [app]="core script render sound app"
    [game]="core script render sound world app game"
    [velmora]="core script render sound world app game velmora"
)

if [ ! -d src ]; then
    echo "check_layers.sh: no src/ folder in $(pwd)" >&2
    exit 2
fi

violations=()
while IFS= read -r -d '' file; do
    layer=${file#src/}
    layer=${layer%%/*}
    if [ -z "${allowed[$layer]+set}" ]; then
        violations+=("$file: folder '$layer' is not a layer; add it to scripts/check_layers.sh")
        continue
    fi
    while IFS=: read -r line target; do
        [ -n "${allowed[$target]+set}" ] || continue
        case " ${allowed[$layer]} " in
        *" $target "*) ;;
        *) violations+=("$file:$line: $layer may not include $target/") ;;
        esac
    done < <(awk '/^[ \t]*#[ \t]*include[ \t]*"[A-Za-z0-9_]+\// {
                      target = $0
                      sub(/^[^"]*"/, "", target)
                      sub(/\/.*/, "", target)
                      print FNR ":" target
                  }' "$file")
done < <(find src -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.in' -o -name '*.y' \) -print0 | sort -z)

if [ ${#violations[@]} -gt 0 ]; then
    echo "Includes across layers:" >&2
    printf '  %s\n' "${violations[@]}" >&2
    exit 1
fi
echo "layers: every include under src/ keeps to its layer"
