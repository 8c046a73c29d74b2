#!/bin/bash
# Builds the libFuzzer targets (fuzz preset, clang-14) and runs each for the
# given number of seconds on a scratch copy of its seeds under build-fuzz/.
# Exits non-zero when a build fails or any target finds a crash; the input
# that caused it is left in that target's scratch folder.
set -euo pipefail

if [ $# -ne 1 ] || ! [[ $1 =~ ^[0-9]+$ ]] || [ "$1" -eq 0 ]; then
  echo "usage: scripts/fuzz.sh SECONDS" >&2
  exit 2
fi
seconds=$1
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

if ! command -v clang++-14 >/dev/null; then
  echo "fuzz.sh: clang++-14 is not installed; skipping the fuzz targets"
  exit 0
fi

targets=()
for source in "$root"/fuzz/*.cpp; do
  name=$(basename "$source" .cpp)
  targets+=("fuzz_$name")
done
mkdir -p build-fuzz
log=build-fuzz/fuzz-build.log
if ! { cmake --preset fuzz && cmake --build --preset fuzz --target "${targets[@]}"; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "fuzz.sh: building the fuzz targets failed (full log: $log)" >&2
  exit 1
fi

status=0
for target in "${targets[@]}"; do
  work=$root/build-fuzz/fuzz-run/$target
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  if [ -d "$root/fuzz/seeds/$target" ]; then
    cp "$root/fuzz/seeds/$target/"* "$work/corpus/"
  fi
  # Every distinct name an input holds is interned for the life of the
  # process, so the resident size creeps up (about 60 MB a minute once
  # ASan's quarantine is full); the RSS limit leaves room for an hour while
  # a single allocation over 2 GB still counts as a failure.
  if "$root/build-fuzz/bin/$target" -max_total_time="$seconds" -timeout=20 \
      -rss_limit_mb=4096 -malloc_limit_mb=2048 \
      -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1; then
    runs=$(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "$work/log" | tail -n 1 | grep -Eo '[0-9]+' | head -n 1 || true)
    echo "$target: ${runs:-?} runs in $seconds s, no crash"
  else
    status=1
    echo "$target: FAILED; last lines of $work/log:" >&2
    { grep -v '^#[0-9]' "$work/log" || true; } | tail -n 30 >&2
    echo "$target: reproducer(s): $(ls "$work/artifacts" | sed "s|^|$work/artifacts/|" | tr '\n' ' ')" >&2
  fi
done
exit "$status"
