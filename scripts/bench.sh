#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them; each prints its times and their ratios
# against a baseline measured in the same run. An argument is passed on as the row count.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j"$(nproc)" --target list_bench log_bench
export QT_QPA_PLATFORM=offscreen
build-release/bench/list_bench "$@"
build-release/bench/log_bench "$@"
