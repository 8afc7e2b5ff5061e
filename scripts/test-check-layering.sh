#!/usr/bin/env bash
# Tests scripts/check-layering.sh on a small source tree of its own: the tree as it should be
# passes, and each way of breaking the layers, one at a time, fails and names the file.
#
# Usage: test-check-layering.sh [--qt-widgets-dir DIR]   (passed on to the script)
set -euo pipefail
script="$(cd "$(dirname "$0")" && pwd)/check-layering.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The good tree: shell on top; session/logview.* a widgets file in a rules folder.
good="$work/good/src"
mkdir -p "$good"/{shell,session,list,settings,connection,help,mail,util}
put() { # file below the good tree, lines
    local file="$good/$1"
    shift
    printf '%s\n' "$@" >"$file"
}
put widgetfiles.txt "# widgets files in rules folders" session/logview.cpp session/logview.h
put shell/window.h '#pragma once' '#include "session/logview.h"' '#include "help/links.h"' \
    '#include <QtWidgets/QWidget>' '#include <QDialog>'
put shell/window.cpp '#include "shell/window.h"' '#include "../session/log.h"' \
    '#include <settings/store.h>'
put session/logview.h '#pragma once' '#include "session/log.h"' '#include <QPlainTextEdit>'
put session/logview.cpp '#include "logview.h"' '#include <QtWidgets/QScrollBar>' \
    '#include <qscrollbar.h>'
put session/log.h '#pragma once' '#include "list/model.h"' '#include "../util/text.h"' \
    '#include <QColor>' '#include <QtGui/QColor>' '#include <QtCore/QObject>' '#include <QAction>' \
    '#include <qaction.h>' '#include <QtNetwork/QTcpSocket>'
put session/log.cpp '#include "log.h"' '#include "session/log.h"' '#  include "connection/net.h"'
put list/model.h '#pragma once' '#include <util/text.h>' '#include "mail/decode.h"' \
    '#include <QAbstractTableModel>'
put settings/store.h '#pragma once' '#include "../../src/util/text.h"'
put connection/net.h '#pragma once' '#include "util/text.h"'
put help/links.h '#pragma once' '#include "util/text.h"' '#include <QDesktopServices>'
put mail/decode.h '#pragma once' '#include "util/text.h"'
put util/text.h '#pragma once' '#include <QString>'

failures=0
check() { # description, expected exit (0 or 1), tree, text the output must hold
    local description="$1" expected="$2" tree="$3" needle="$4" output rc=0
    output="$(bash "$script" "${pass_on[@]}" "$tree" 2>&1)" || rc=$?
    if [ "$rc" -ne "$expected" ] || [[ "$output" != *"$needle"* ]]; then
        echo "FAIL: $description: exit $rc (expected $expected), output:"
        echo "$output" | sed 's/^/    /'
        failures=$((failures + 1))
    else
        echo "ok: $description"
    fi
}
pass_on=("$@")

check "the good tree passes" 0 "$good" ""

case_number=0
bad() { # description, file below the tree, line to add, text the output must hold
    local description="$1" file="$2" text="$3" needle="${4:-}" tree
    case_number=$((case_number + 1))
    tree="$work/bad$case_number/src"
    mkdir -p "${tree%/src}"
    cp -r "$good" "$tree"
    printf '%s\n' "$text" >>"$tree/$file"
    check "$description" 1 "$tree" "${needle:-src/$file:}"
}

# A folder above.
bad '"x/..."' session/log.cpp '#include "shell/window.h"'
bad '"../x/..."' session/log.cpp '#include "../shell/window.h"'
bad '"../../x/..."' session/log.cpp '#include "../../shell/window.h"'
bad '"../../../x/..."' session/log.cpp '#include "../../../shell/window.h"'
bad '"../../src/x/..."' session/log.cpp '#include "../../src/shell/window.h"'
bad '"./../x/..."' util/text.h '#include "./../list/model.h"'
bad '<x/...>' session/log.cpp '#include <shell/window.h>'
bad '<../x/...>' session/log.cpp '#include <../shell/window.h>'
bad '<../../x/...>' util/text.h '#include <../../session/log.h>'
bad 'a side-by-side folder, "x/..."' list/model.h '#include "settings/store.h"'
bad 'a side-by-side folder, <x/...>' help/links.h '#include <connection/net.h>'
bad 'a side-by-side folder, "../x/..."' settings/store.h '#include "../help/links.h"'
bad 'mail above util' util/text.h '#include "mail/decode.h"'
bad 'list above mail' mail/decode.h '#include "list/model.h"'
bad 'session above mail' mail/decode.h '#include <session/log.h>'
bad 'spaces around #' util/text.h '  #  include "list/model.h"'

# Qt Widgets in a file of the rules library, in every form.
bad '<QWidget>' session/log.h '#include <QWidget>'
bad '<QtWidgets/QWidget>' session/log.h '#include <QtWidgets/QWidget>'
bad '<QtWidgets>' util/text.h '#include <QtWidgets>'
bad '<qwidget.h>' list/model.h '#include <qwidget.h>'
bad '<QtWidgets/qwidget.h>' settings/store.h '#include <QtWidgets/qwidget.h>'
bad '"QtWidgets/QDialog"' help/links.h '#include "QtWidgets/QDialog"'
bad '<QMessageBox>' connection/net.h '#include <QMessageBox>'
bad '# include <QtWidgets/QLabel>' session/log.cpp '# include <QtWidgets/QLabel>'

# A file of the widgets library in a file of the rules library.
bad 'a widgets file of the own folder, "x/..."' session/log.cpp '#include "session/logview.h"'
bad 'a widgets file of the own folder, bare' session/log.cpp '#include "logview.h"'
bad 'a widgets file of the own folder, <x/...>' session/log.h '#include <session/logview.h>'

# The list of widgets files names a file that is not there.
bad 'a stale widgets file' widgetfiles.txt 'session/gone.h' 'widgetfiles.txt names session/gone.h'

if [ "$failures" -ne 0 ]; then
    echo "$failures case(s) failed"
    exit 1
fi
echo "all cases passed"
