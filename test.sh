#!/bin/bash
# Installs what is missing, builds the sanitizer build and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh
bash scripts/check_format.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
# The sample game's archives, which the walkthrough test replays.
bash scripts/build-content.sh build/bin
# intercept_tls_get_addr=0: with it on, the leak checker at exit can trip over
# the dynamic TLS of libraries loaded at run time (the OpenGL driver) and die ("Tracer caught
# signal 11"), depending on nothing but the memory layout of the run.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
if [ "${CI:-}" = "true" ] && command -v clang++-14 >/dev/null; then
  bash scripts/fuzz.sh 10
fi
# What no test runs is still built in CI, so it cannot rot unseen: the
# optimised build with the benchmarks, and the interpreter's switch dispatch
# (whose script programs run too: a few seconds).
if [ "${CI:-}" = "true" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release
  cmake --preset switch >/dev/null
  cmake --build --preset switch
  ctest --preset switch -j"$(nproc)"
fi
ctest --preset dev -j"$(nproc)"
