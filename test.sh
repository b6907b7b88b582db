#!/usr/bin/env bash
# Builds the project, with warnings as errors, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps
build=${QOR_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOR_WERROR=ON
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
