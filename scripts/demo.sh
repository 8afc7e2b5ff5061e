#!/usr/bin/env bash
# Starts a local demo mailbox (a private Dovecot on 127.0.0.1 with a few dozen messages) and
# the program, which logs on to it at once. The mailbox is thrown away when the program ends.
#   scripts/demo.sh PROGRAM
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:?usage: demo.sh PROGRAM}

dir=$(mktemp -d /tmp/bxf-demo-XXXXXX)
cleanup() {
    bash scripts/dovecot-fixture.sh stop "$dir" || true
    rm -rf "$dir"
}
trap cleanup EXIT
bash scripts/dovecot-fixture.sh start "$dir"

maildir=$dir/home/anna/Maildir
senders=("Anna Berg <anna.berg@example.org>" "newsletter@example.com" "\"Meier, Karl\" <karl@example.net>"
         "Reisebüro <info@example.travel>" "noreply@shop.example")
subjects=("Treffen am Donnerstag" "Ihr wöchentlicher Newsletter" "Re: Angebot" "Ihre Reiseunterlagen"
          "Versandbestätigung" "Fotos vom Wochenende" "Rechnung Dezember")
for i in $(seq 1 40); do
    sender=${senders[$((i % ${#senders[@]}))]}
    subject=${subjects[$((i % ${#subjects[@]}))]}
    body_lines=$((5 + (i * 37) % 300))
    {
        printf 'From: %s\nTo: demo@example.org\nSubject: %s (%d)\n' "$sender" "$subject" "$i"
        printf 'Date: %s\nMessage-ID: <demo-%d@example.org>\n\n' \
            "$(LC_ALL=C date -R -d "2026-12-01 +$i hours")" "$i"
        for line in $(seq 1 "$body_lines"); do
            printf 'Zeile %d der Demo-Nachricht %d.\n' "$line" "$i"
        done
    } | iconv -f UTF-8 -t ISO-8859-1 >"$maildir/new/$((1700000000 + i)).demo$i.boxfeger"
done
chown -R "$(cat "$dir/mailuser")" "$maildir"

port=$(cat "$dir/port")
echo "Demo-Postfach: 127.0.0.1:$port, Postfach anna"
# The program's own command line: server[:port] mailbox password, logged on at once.
"$program" "127.0.0.1:$port" anna geheim
