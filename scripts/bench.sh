#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them; each prints its times and their ratios
# against a baseline measured in the same run.
#   scripts/bench.sh [ROWS]             the list and log benchmarks (ROWS rows, default 50,000)
#                                       and the listing benchmark with its defaults
#   scripts/bench.sh listing [ARGS...]  only the listing benchmark: [messages] [rounds] [variants]
# The listing benchmark starts a private Dovecot (scripts/dovecot-fixture.sh) and shows the main
# window under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j"$(nproc)" --target list_bench log_bench bounds_bench listing_bench

listing() {
    xvfb-run -a -s "-screen 0 1280x1024x24" build-release/bench/listing_bench "$@"
}

if [ "${1:-}" = listing ]; then
    shift
    listing "$@"
    exit
fi
export QT_QPA_PLATFORM=offscreen
build-release/bench/list_bench "$@"
build-release/bench/log_bench "$@"
build-release/bench/bounds_bench
unset QT_QPA_PLATFORM
listing
