#!/bin/sh
# Runs a command against a real, unlocked GNOME keyring (Secret Service) of its own: a private
# D-Bus session bus, a throw-away home and runtime folder, so the user's keyring and settings
# are never touched. Used as the command prefix of the keyring tests.
#   scripts/with-keyring.sh COMMAND [ARGS...]
set -eu

bus_query() {
    dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        "org.freedesktop.DBus.$1" string:org.freedesktop.secrets 2>/dev/null
}

# Second stage, inside the private bus: start and unlock the keyring, run the command, stop the
# keyring again.
if [ "${1:-}" = "--inside-bus" ]; then
    shift
    # The unlock password must not be empty: an empty one makes the daemon ask a graphical
    # prompter, which fails without a display.
    printf %s keyring-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    # The daemon may claim its bus name a moment after it returns; a request before that would
    # have the bus start a second, locked keyring.
    tries=0
    until bus_query NameHasOwner | grep -q true; do
        tries=$((tries + 1))
        if [ "$tries" -ge 100 ]; then
            echo "$0: the keyring did not come up on the bus" >&2
            exit 2
        fi
        sleep 0.05
    done
    daemon=$(bus_query GetConnectionUnixProcessID | awk '{print $2}')
    status=0
    "$@" || status=$?
    # The daemon does not always end with its bus.
    [ -n "$daemon" ] && kill "$daemon" 2>/dev/null || true
    exit "$status"
fi

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 2
fi
for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$0: $tool is missing (see scripts/install-deps.sh)" >&2
        exit 2
    fi
done

sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT INT TERM

export HOME="$sandbox"
export XDG_RUNTIME_DIR="$sandbox/run"
export XDG_DATA_HOME="$sandbox/data"
export XDG_CONFIG_HOME="$sandbox/config"
# The bus must find its runtime folder when it starts.
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS

status=0
dbus-run-session -- "$0" --inside-bus "$@" || status=$?
exit "$status"
