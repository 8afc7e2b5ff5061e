#!/usr/bin/env bash
# Builds the program optimised and packs it as a Debian package (build-package/*.deb):
#   scripts/package.sh [CMAKE_OPTIONS...]   e.g. -DBOXFEGER_MAKER_SITE=https://www.example.com
# Install it with: sudo apt install ./build-package/boxfeger_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DBOXFEGER_BUILD_TESTS=OFF "$@"
cmake --build build-package -j"$(nproc)" --target boxfeger
cd build-package && cpack --config CPackConfig.cmake
