#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
#   scripts/run.sh          the program as a user starts it
#   scripts/run.sh --demo   also starts a local demo mailbox and logs on to it
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug
cmake --build build -j"$(nproc)" --target boxfeger

if [ "${1:-}" != "--demo" ]; then
    exec build/src/boxfeger
fi
exec bash scripts/demo.sh build/src/boxfeger
