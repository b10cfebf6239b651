#!/usr/bin/env bash
# Builds and runs every test natively (with AddressSanitizer and
# UndefinedBehaviorSanitizer) and cross-built for 32-bit big-endian PowerPC
# under user-mode emulation. Fails when any test fails on either.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

jobs=$(nproc)
mkdir -p build

echo "== native build (x86-64, ASan + UBSan)"
cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNANDALG_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS="-O1" > build/native.log 2>&1 || { cat build/native.log; exit 1; }
cmake --build build/native -j "$jobs"
ctest --test-dir build/native --output-on-failure -j "$jobs"

echo "== cross build (32-bit big-endian PowerPC, under qemu-ppc)"
cmake -S . -B build/ppc -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE=cmake/ppc-linux.cmake > build/ppc.log 2>&1 || { cat build/ppc.log; exit 1; }
cmake --build build/ppc -j "$jobs"
ctest --test-dir build/ppc --output-on-failure -j "$jobs"
