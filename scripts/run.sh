#!/usr/bin/env bash
# Builds the module and the simulated platform and runs the demo job: the
# host's hand-over with the load module and an Initialize, printing what
# the module wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

mkdir -p build
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release > build/run.log 2>&1 || { cat build/run.log; exit 1; }
cmake --build build/run -j "$(nproc)" --target nandalg_demo
build/run/tools/nandalg_demo
