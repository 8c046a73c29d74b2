#!/bin/bash
# Times each benchmark program under mossy, with reference counting off and
# on, against the same algorithm under Lua 5.4, and reports the peak memory
# of every run. The runs of a program alternate within each round (Lua,
# mossy counting off, mossy counting on), the best time of each over the
# rounds is kept, and every run must print the result line that Lua prints.
# It builds nothing: make the release tool first with
#   cmake --preset release && cmake --build --preset release --target mossy
# Usage: bench/vm/compare.sh [--rounds N] [NAME...]   (default: 5 rounds, every NAME.mossy here)
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
mossy=${MOSSY:-$root/build-release/bin/mossy}
lua=${LUA:-lua5.4}
rounds=5

if [ "${1:-}" = "--rounds" ]; then
    rounds=${2:?missing N after --rounds}
    shift 2
fi
if [ ! -x "$mossy" ]; then
    echo "compare.sh: $mossy is missing; build it with" >&2
    echo "  cmake --preset release && cmake --build --preset release --target mossy" >&2
    exit 2
fi
if ! command -v "$lua" >/dev/null; then
    echo "compare.sh: $lua is not installed" >&2
    exit 2
fi

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for file in "$here"/*.mossy; do
        names+=("$(basename "$file" .mossy)")
    done
fi
for name in "${names[@]}"; do
    if [ ! -f "$here/$name.mossy" ] || [ ! -f "$here/$name.lua" ]; then
        echo "compare.sh: $name needs both $name.mossy and $name.lua in $here" >&2
        exit 2
    fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# measure OUT COMMAND... : runs COMMAND with its stdout in OUT and sets
# seconds (wall time), peak_kb (maximum resident set) and status. Without
# /usr/bin/time the peak comes from polling VmHWM every
# 20 ms, which can miss growth in the last moments of a run.
measure() {
    local out=$1
    shift
    local start=$EPOCHREALTIME
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -f %M -o "$scratch/rss" "$@" >"$out" 2>"$scratch/stderr"
        status=$?
        local end=$EPOCHREALTIME
        peak_kb=$(tail -n 1 "$scratch/rss")
    else
        "$@" >"$out" 2>"$scratch/stderr" &
        local pid=$! field value rest
        peak_kb=0
        while [ -r "/proc/$pid/status" ]; do
            while read -r field value rest; do
                [ "$field" = "VmHWM:" ] && peak_kb=$value
            done <"/proc/$pid/status" 2>/dev/null
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.02
        done
        wait "$pid"
        status=$?
        local end=$EPOCHREALTIME
    fi
    seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
}

# The three ways each program runs, in the order they alternate; Lua runs
# first so that its line is the one the others must match.
runners=(lua counting-off counting-on)
command_for() {
    case $1 in
    counting-off) echo "$mossy run --refcount 0 $2.mossy" ;;
    counting-on) echo "$mossy run --refcount 1 $2.mossy" ;;
    lua) echo "$lua $2.lua" ;;
    esac
}

declare -A best peak result failed
cd "$here" || exit 1
for ((round = 1; round <= rounds; round++)); do
    for name in "${names[@]}"; do
        for runner in "${runners[@]}"; do
            key="$name/$runner"
            [ -n "${failed[$key]:-}" ] && continue
            # shellcheck disable=SC2046
            measure "$scratch/out" $(command_for "$runner" "$name")
            if [ "$status" -ne 0 ]; then
                failed[$key]="exit status $status: $(head -c 300 "$scratch/stderr")"
                continue
            fi
            line=$(head -n 1 "$scratch/out")
            if [ -z "${result[$name]:-}" ]; then
                result[$name]=$line
            elif [ "$line" != "${result[$name]}" ]; then
                failed[$key]="printed '$line', expected '${result[$name]}'"
                continue
            fi
            if [ -z "${best[$key]:-}" ] || awk -v a="$seconds" -v b="${best[$key]}" 'BEGIN { exit !(a < b) }'; then
                best[$key]=$seconds
            fi
            if [ -z "${peak[$key]:-}" ] || [ "$peak_kb" -gt "${peak[$key]}" ]; then
                peak[$key]=$peak_kb
            fi
        done
    done
done

echo "Best of $rounds rounds, wall seconds; ratio = mossy / lua; peak = maximum resident set in MiB"
printf '%-10s %9s %9s %9s %7s %7s %9s %9s %9s\n' program lua mossy-off mossy-on off/lua on/lua peak-lua peak-off peak-on
status=0
ratios_off=()
ratios_on=()
for name in "${names[@]}"; do
    problem=""
    for runner in "${runners[@]}"; do
        if [ -n "${failed[$name/$runner]:-}" ]; then
            problem+=" [$runner: ${failed[$name/$runner]}]"
        fi
    done
    if [ -n "$problem" ]; then
        printf '%-10s FAILED%s\n' "$name" "$problem"
        status=1
        continue
    fi
    off=${best[$name/counting-off]}
    on=${best[$name/counting-on]}
    base=${best[$name/lua]}
    ratio_off=$(awk -v a="$off" -v b="$base" 'BEGIN { printf "%.2f", a / b }')
    ratio_on=$(awk -v a="$on" -v b="$base" 'BEGIN { printf "%.2f", a / b }')
    ratios_off+=("$ratio_off")
    ratios_on+=("$ratio_on")
    printf '%-10s %9.3f %9.3f %9.3f %7s %7s %9.1f %9.1f %9.1f\n' "$name" "$base" "$off" "$on" "$ratio_off" "$ratio_on" \
        "$(awk -v k="${peak[$name/lua]}" 'BEGIN { print k / 1024 }')" \
        "$(awk -v k="${peak[$name/counting-off]}" 'BEGIN { print k / 1024 }')" \
        "$(awk -v k="${peak[$name/counting-on]}" 'BEGIN { print k / 1024 }')"
done

geometric_mean() {
    printf '%s\n' "$@" | awk '{ sum += log($1); n++ } END { if (n) printf "%.2f", exp(sum / n); else printf "-" }'
}
if [ ${#ratios_off[@]} -gt 0 ]; then
    printf '%-10s %9s %9s %9s %7s %7s\n' "geo-mean" "" "" "" "$(geometric_mean "${ratios_off[@]}")" "$(geometric_mean "${ratios_on[@]}")"
fi
exit $status
