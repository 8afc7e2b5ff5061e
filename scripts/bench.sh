#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them; each prints its times and their ratios
# against a baseline measured in the same run.
#   scripts/bench.sh [ROWS]             the list and log benchmarks (ROWS rows, default 50,000),
#                                       the bounds and decoding benchmarks and the listing
#                                       benchmark with its defaults
#   scripts/bench.sh decoding [PART]    only the decoding benchmark (PART: html, subject,
#                                       preview or nesting; default all)
#   scripts/bench.sh listing [ARGS...]  only the listing benchmark: [messages] [rounds] [variants]
#                                       [rtt]
#   scripts/bench.sh dispatchers [MESSAGES] [PAIRS]
#                                       the listing under Qt's and under GLib's event dispatcher,
#                                       PAIRS runs of each taken in turn (default 2,000 and 5)
#   scripts/bench.sh rtt [MESSAGES] [ROUNDS]
#                                       the listing at 0, 10 and 40 ms round-trip time through
#                                       the benchmark's delaying relay (raw, rawpipe, poplib,
#                                       window; default 2,000 messages and 3 rounds), then a table
#                                       of the medians and their ratios to the pipelined client.
#                                       A sequential client needs about 2 x MESSAGES round trips:
#                                       at 40 ms and 2,000 messages, some 160 s per variant and round
# The listing benchmark starts a private Dovecot (scripts/dovecot-fixture.sh) and shows the main
# window under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j"$(nproc)" --target list_bench log_bench bounds_bench decoding_bench \
    listing_bench

listing() {
    xvfb-run -a -s "-screen 0 1280x1024x24" build-release/bench/listing_bench "$@"
}

if [ "${1:-}" = decoding ]; then
    QT_QPA_PLATFORM=offscreen build-release/bench/decoding_bench "${@:2}"
    exit
fi
if [ "${1:-}" = listing ]; then
    shift
    listing "$@"
    exit
fi
# Each round trip's run prints as it goes; the table at the end has one row per variant and one
# column per round trip: the median and, in brackets, its ratio to the pipelined raw client.
if [ "${1:-}" = rtt ]; then
    messages=${2:-2000}
    rounds=${3:-3}
    out=$(mktemp)
    trap 'rm -f "$out"' EXIT
    for rtt in 0 10 40; do
        echo "== round trip $rtt ms"
        listing "$messages" "$rounds" raw,rawpipe,poplib,window "$rtt" | tee /dev/stderr |
            awk -v rtt="$rtt" '$1 ~ /^(raw|rawpipe|poplib|window)$/ && NF >= 8 { print rtt, $1, $2, $6 }' >>"$out"
    done 2>&1
    echo
    echo "$messages messages, $rounds rounds: median ms (ratio to rawpipe)"
    awk '{ cell[$2, $1] = sprintf("%.0f (%.2f)", $3, $4); if (!($2 in seen)) { seen[$2] = 1; order[n++] = $2 } }
        END { printf "| %-8s | %16s | %16s | %16s |\n", "variant", "0 ms", "10 ms", "40 ms"
              printf "|----------|-----------------:|-----------------:|-----------------:|\n"
              for (i = 0; i < n; ++i) { v = order[i]
                  printf "| %-8s | %16s | %16s | %16s |\n", v, cell[v, 0], cell[v, 10], cell[v, 40] } }' "$out"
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
build-release/bench/decoding_bench
unset QT_QPA_PLATFORM
listing
