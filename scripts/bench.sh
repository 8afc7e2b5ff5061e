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
#   scripts/bench.sh rtt [MESSAGES] [ROUNDS] [VARIANTS]
#                                       the listing at 0, 10 and 40 ms round-trip time through
#                                       the benchmark's delaying relay (default 2,000 messages, 3
#                                       rounds and the variants rawall, rawpipe, window and start:
#                                       the floor, the pipelined client, the main window and the
#                                       program started as a process), then the tables of the
#                                       medians and their ratios to rawall: from the start (the
#                                       connect; the program's process start) to the end of the
#                                       list, from USER to the end and from the start to USER.
#                                       VARIANTS replaces window,start beside rawall and rawpipe
#                                       (e.g. window,start,raw,poplib: a sequential client needs
#                                       about 2 x MESSAGES round trips, some 160 s per round at
#                                       40 ms and 2,000 messages)
#   scripts/bench.sh preview [ROUNDS] [RTT...]
#                                       the preview of a 5 MB message in three parts, the main
#                                       window shown, against a raw client's TOP n 200 of it, at
#                                       each round-trip time (default 7 rounds at 0 ms)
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
# Each round trip's run prints as it goes; the tables at the end have one row per variant and
# one column per round trip: the median and, in brackets, its ratio to the floor (rawall).
if [ "${1:-}" = rtt ]; then
    messages=${2:-2000}
    rounds=${3:-3}
    variants=${4:-window,start}
    out=$(mktemp)
    trap 'rm -f "$out"' EXIT
    for rtt in 0 10 40; do
        echo "== round trip $rtt ms"
        listing "$messages" "$rounds" "-raw,rawall,$variants" "$rtt" | tee /dev/stderr |
            awk -v rtt="$rtt" 'NF == 12 && $1 != "variant" && $1 != "round" {
                print rtt, $1, $2, $9, $10, $11, $12 }' >>"$out"
    done 2>&1
    echo
    echo "$messages messages, $rounds rounds: median ms (ratio to rawall)"
    awk '{ if (!($2 in seen)) { seen[$2] = 1; order[n++] = $2 }
           total[$2, $1] = sprintf("%.0f (%s)", $3, $4)
           user[$2, $1] = $5 == "-" ? "-" : sprintf("%.0f (%s)", $5, $6)
           before[$2, $1] = $7 == "-" ? "-" : sprintf("%.0f", $7) }
        function table(title, cell,    i, v) {
            printf "\n%s\n| %-8s | %16s | %16s | %16s |\n", title, "variant", "0 ms", "10 ms", "40 ms"
            printf "|----------|-----------------:|-----------------:|-----------------:|\n"
            for (i = 0; i < n; ++i) { v = order[i]
                printf "| %-8s | %16s | %16s | %16s |\n", v, cell[v, 0], cell[v, 10], cell[v, 40] } }
        END { table("start (connect; process start) to the end of the list", total)
              table("USER to the end of the list", user)
              table("start to USER", before) }' "$out"
    exit
fi
if [ "${1:-}" = preview ]; then
    rounds=${2:-7}
    rtts=("${@:3}")
    [ ${#rtts[@]} -gt 0 ] || rtts=(0)
    for rtt in "${rtts[@]}"; do
        echo "== round trip $rtt ms"
        listing 20 "$rounds" -raw,rawtop,preview "$rtt"
    done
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
