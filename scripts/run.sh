#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
#   scripts/run.sh          the program as a user starts it
#   scripts/run.sh --demo   also starts a local demo mailbox and logs on to it
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# An optimised build of the program alone, in a folder of its own.
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DBOXFEGER_BUILD_TESTS=OFF
cmake --build build-release -j"$(nproc)" --target boxfeger

if [ "${1:-}" != "--demo" ]; then
    exec build-release/src/boxfeger
fi
exec bash scripts/demo.sh build-release/src/boxfeger
