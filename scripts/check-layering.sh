#!/usr/bin/env bash
# Fails when a source file breaks the layers of the architecture.
#
# Folders: no folder includes a header of a folder above it. The layers, top down: shell;
# session; list, settings, connection, help (side by side, none includes another); mail; util.
#
# Libraries: every file of session/, list/, settings/, connection/, help/, mail/ and util/
# belongs to the rules library, except those that widgetfiles.txt names, which belong to the
# widgets library with all of shell/. A file of the rules library includes no file of the widgets
# library and no Qt Widgets header in any form: <QWidget>, <qwidget.h>, <QtWidgets/QWidget>,
# <QtWidgets/qwidget.h>, <QtWidgets>. The build stops the bare names (the rules library does
# not get QtWidgets' include folder), but not <QtWidgets/...>, which Qt's base include folder
# resolves.
#
# Every include form counts: "x/...", "../x/..." with any number of ../, <x/...>, and a header
# of the file's own folder named without its folder.
#
# Usage: check-layering.sh [--qt-widgets-dir DIR] [SRC_DIR]
#   SRC_DIR  the source tree, by default the project's src/
#   DIR      Qt's QtWidgets include folder; by default found through qmake6
set -euo pipefail

root=""
qt_widgets_dir=""
while [ $# -gt 0 ]; do
    case "$1" in
    --qt-widgets-dir)
        qt_widgets_dir="$2"
        shift 2
        ;;
    -*)
        echo "check-layering.sh: unknown option $1" >&2
        exit 2
        ;;
    *)
        root="$1"
        shift
        ;;
    esac
done
[ -n "$root" ] || root="$(dirname "$0")/../src"
root="$(cd "$root" && pwd)"
label="$(basename "$root")"

if [ -z "$qt_widgets_dir" ]; then
    for tool in qmake6 qmake qtpaths6; do
        if command -v "$tool" >/dev/null 2>&1; then
            headers="$("$tool" -query QT_INSTALL_HEADERS 2>/dev/null || true)"
            if [ -n "$headers" ] && [ -d "$headers/QtWidgets" ]; then
                qt_widgets_dir="$headers/QtWidgets"
                break
            fi
        fi
    done
fi
if [ -z "$qt_widgets_dir" ] || [ ! -d "$qt_widgets_dir" ]; then
    echo "check-layering.sh: Qt's QtWidgets include folder not found; give --qt-widgets-dir" >&2
    exit 2
fi

# The headers of Qt Widgets by their bare names; a name that Qt Gui or Qt Core has too (the
# compatibility header qaction.h, say) resolves there and is no widget include.
declare -A widget_header=()
for path in "$qt_widgets_dir"/*; do
    [ -f "$path" ] || continue
    name="${path##*/}"
    [ -e "$qt_widgets_dir/../QtGui/$name" ] || [ -e "$qt_widgets_dir/../QtCore/$name" ] && continue
    widget_header[$name]=1
done

allowed() { # folder -> the folders it may include
    case "$1" in
    shell) echo "shell session list settings connection help mail util" ;;
    session) echo "session list settings connection mail util" ;;
    list | settings | connection | help) echo "$1 mail util" ;;
    mail) echo "mail util" ;;
    util) echo "util" ;;
    *) echo "" ;;
    esac
}

status=0
fail() {
    echo "$1"
    status=1
}

# The widgets library's files in the rules folders.
declare -A widget_file=()
if [ -f "$root/widgetfiles.txt" ]; then
    while IFS= read -r entry || [ -n "$entry" ]; do
        entry="${entry%%#*}"
        entry="$(echo "$entry" | tr -d '[:space:]')"
        [ -n "$entry" ] || continue
        if [ ! -f "$root/$entry" ]; then
            fail "$label/widgetfiles.txt names $entry, which does not exist"
        elif [[ "$entry" == shell/* ]]; then
            fail "$label/widgetfiles.txt names $entry: all of shell/ is widgets anyway"
        fi
        widget_file[$entry]=1
    done <"$root/widgetfiles.txt"
fi

is_widgets_file() { # path below the root
    [[ "$1" == shell/* ]] || [ -n "${widget_file[$1]:-}" ]
}

# The path below the root that an include names, as the compiler finds it: a quoted name next to
# the including file first, then below the root (the include folder). Leading ../ that would
# leave the root are dropped, so that "../x/..." counts as x/ however many there are.
resolve() { # including file's folder, delimiter, included name; sets resolved
    local dir="$1" delimiter="$2" name="$3" candidate
    if [ "$delimiter" = '"' ]; then
        if [[ "$name" == *./* ]]; then
            candidate="$(realpath -m --relative-to="$root" "$root/$dir/$name")"
        else
            candidate="$dir/$name"
        fi
        if [[ "$candidate" != ../* ]] && [ -f "$root/$candidate" ]; then
            resolved="$candidate"
            return
        fi
    fi
    while [[ "$name" == ./* || "$name" == ../* ]]; do
        name="${name#./}"
        name="${name#../}"
    done
    if [[ "$name" == *./* ]]; then
        name="$(realpath -m --relative-to="$root" "$root/$name")"
        while [[ "$name" == ../* ]]; do name="${name#../}"; done
    fi
    # "../../src/x/..." from a folder of src/ reaches src/x/ again.
    if [[ "$name" == "$label"/* ]] && [ ! -d "$root/$label" ]; then
        name="${name#"$label"/}"
    fi
    resolved="$name"
}

include_pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]+)[>"]'
while IFS= read -r -d '' path; do
    file="${path#"$root"/}"
    dir="${file%/*}"
    folder="${file%%/*}"
    ok=" $(allowed "$folder") "
    rules_file=0
    is_widgets_file "$file" || rules_file=1
    line=0
    while IFS= read -r text || [ -n "$text" ]; do
        line=$((line + 1))
        [[ "$text" =~ $include_pattern ]] || continue
        delimiter="${BASH_REMATCH[1]}"
        name="${BASH_REMATCH[2]}"
        where="$label/$file:$line"

        if [ $rules_file -eq 1 ]; then
            if [[ "$name" == QtWidgets || "$name" == QtWidgets/* ]] ||
                [ -n "${widget_header[$name]:-}" ]; then
                fail "$where: a file of the rules library includes the Qt Widgets header $name"
                continue
            fi
        fi

        resolve "$dir" "$delimiter" "$name"
        target="$resolved"
        [[ "$target" == */* ]] || continue
        target_folder="${target%%/*}"
        [ -d "$root/$target_folder" ] || continue
        if [[ "$ok" != *" $target_folder "* ]]; then
            fail "$where includes a header of $target_folder/, above $folder/ ($name)"
            continue
        fi
        if [ $rules_file -eq 1 ] && is_widgets_file "$target"; then
            fail "$where: a file of the rules library includes $target of the widgets library"
        fi
    done <"$path"
done < <(find "$root" -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
exit $status
