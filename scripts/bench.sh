#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them; each prints its times and their ratios
# against a baseline measured in the same run.
#   scripts/bench.sh [ROWS]             the list and log benchmarks (ROWS rows, default 50,000)
#                                       and the listing benchmark with its defaults
#   scripts/bench.sh listing [ARGS...]  only the listing benchmark: [messages] [rounds] [variants]
#   scripts/bench.sh dispatchers [MESSAGES] [PAIRS]
#                                       the listing under Qt's and under GLib's event dispatcher,
#                                       PAIRS runs of each taken in turn (default 2,000 and 5)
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
# Each run gives the core's and the window's time as a ratio to the raw client of the same run;
# the runs of the two dispatchers alternate, so a change of the machine's pace meets both.
if [ "${1:-}" = dispatchers ]; then
    messages=${2:-2000}
    pairs=${3:-5}
    for ((i = 1; i <= pairs; ++i)); do
        for dispatcher in qt glib; do
            if [ "$dispatcher" = qt ]; then no_glib=1; else no_glib=; fi
            QT_NO_GLIB=$no_glib listing "$messages" 3 raw,core,window |
                awk -v d="$dispatcher" '$1 == "core" || $1 == "window" { print d, $1, $4, $5 }'
        done
    done | sort -k1,2 -k4n | awk '{ key = $1 " " $2; v[key, n[key]++] = $4; r[key] = r[key] " " $4 }
        END { for (k in n) { m = n[k] % 2 ? v[k, (n[k] - 1) / 2] : (v[k, n[k] / 2 - 1] + v[k, n[k] / 2]) / 2
                             printf "%s: median %.3f of the ratios to raw:%s\n", k, m, r[k] } }' | sort
    exit
fi
export QT_QPA_PLATFORM=offscreen
build-release/bench/list_bench "$@"
build-release/bench/log_bench "$@"
build-release/bench/bounds_bench
unset QT_QPA_PLATFORM
listing
