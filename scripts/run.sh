#!/usr/bin/env bash
# Builds the module, the simulated platform and the job runner, and runs a
# job on the simulated programmer: the job file given, or without one the
# built-in demo job (its outputs go to out/demo). `scripts/run.sh --help`
# documents the job file. The build uses every core, or JOBS of them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

mkdir -p build
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release > build/run.log 2>&1 || { cat build/run.log; exit 1; }
cmake --build build/run -j "${JOBS:-$(nproc)}" --target nandjob > build/run-build.log 2>&1 || { cat build/run-build.log; exit 1; }
exec build/run/tools/runner/nandjob "$@"
