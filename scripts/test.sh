#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug -DBOXFEGER_WERROR=ON
cmake --build build -j"$(nproc)"
# The sources and tests once more with clang and the build's warnings as errors, syntax only.
bash scripts/clang-check.sh build
# The fuzz targets in their own clang build, a short run each; before ctest, whose closing lines
# are the verdict.
bash scripts/fuzz.sh 15
# The tests that feed server data through the parsers, under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan).
bash scripts/sanitize.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
