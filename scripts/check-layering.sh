#!/usr/bin/env bash
# Fails when a source folder includes a header of a folder above it. The layers, top down:
# shell; session; list, settings, connection, help (side by side, none includes another);
# util.
set -euo pipefail
cd "$(dirname "$0")/../src"

allowed() { # folder -> the folders it may include
    case "$1" in
    shell) echo "shell session list settings connection help util" ;;
    session) echo "session list settings connection util" ;;
    list | settings | connection | help) echo "$1 util" ;;
    util) echo "util" ;;
    *) echo "" ;;
    esac
}

status=0
for folder in */; do
    folder=${folder%/}
    ok=" $(allowed "$folder") "
    while IFS=: read -r file line target; do
        [[ "$ok" == *" $target "* ]] && continue
        echo "src/$file:$line includes a header of $target/, above $folder/"
        status=1
    done < <(grep -rnoE '#include "[a-z]+/' "$folder" | sed -E 's|#include "([a-z]+)/|\1|')
done
exit $status
