#!/bin/bash
# Installs what is missing, builds and runs the program. Until the game runtime
# exists this shows the value file tool's help.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
exec build/bin/ggdata --help "$@"
