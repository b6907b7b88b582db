#!/usr/bin/env bash
# Builds the project, with warnings as errors, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps
build=${QOR_BUILD_DIR:-build}
# QOR_DEBUG_INFO=OFF (CI) builds without debug information, which compiles and links much faster;
# QOR_BENCH=OFF (CI) leaves out the benchmarks, which no test runs.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOR_WERROR=ON \
  -DQOR_DEBUG_INFO="${QOR_DEBUG_INFO:-ON}" -DQOR_BENCH="${QOR_BENCH:-ON}"
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
