#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop finds there: the program
# on the PATH, its manual where the help button looks, a valid desktop entry with its icon and
# valid AppStream data. With --deb it also builds the Debian package and checks its contents.
#   installcheck.sh BUILD_DIR HELPFILEPROBE [--deb]
set -euo pipefail
build=${1:?usage: installcheck.sh BUILD_DIR HELPFILEPROBE [--deb]}
probe=${2:?usage: installcheck.sh BUILD_DIR HELPFILEPROBE [--deb]}
mode=${3:-}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$mode" = --deb ]; then
    cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log" >&2; fail "cpack failed"; }
    deb=$(ls "$work"/pkg/*.deb)
    info=$(dpkg-deb --info "$deb")
    echo "$info" | grep -q '^ Package: boxfeger$' || fail "package name: $info"
    depends=$(echo "$info" | sed -n 's/^ Depends: //p')
    for lib in libqt6widgets6 libqt6network6 libqt6keychain1 libc6; do
        [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
    done
    echo "$info" | grep -q '^ Recommends: .*xdg-utils' || fail "Recommends lacks xdg-utils"
    mkdir "$work/root"
    dpkg-deb --extract "$deb" "$work/root"
    prefix=$work/root/usr
    listing=$(dpkg-deb --contents "$deb")
    echo "$listing" | grep -q '\./usr/bin/boxfeger -> \.\./lib/boxfeger/boxfeger$' ||
        fail "no link on the PATH in the package"
    echo "$listing" | grep -q '\./usr/lib/boxfeger/hilfe -> \.\./\.\./share/boxfeger/hilfe$' ||
        fail "no manual link in the package"
else
    prefix=$work/prefix
    cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
        { cat "$work/install.log" >&2; fail "cmake --install failed"; }
fi

# The program on the PATH leads to the program file beside its manual.
[ -L "$prefix/bin/boxfeger" ] || fail "bin/boxfeger is not a link"
program=$(readlink -f "$prefix/bin/boxfeger")
[ "$program" = "$(readlink -f "$prefix/lib/boxfeger/boxfeger")" ] || fail "bin/boxfeger leads to $program"
if [ ! -f "$program" ] || [ ! -x "$program" ]; then fail "no program file at $program"; fi

# A program in the program's folder, started through a link on the PATH as the desktop starts
# the program, finds the installed manual.
cp "$probe" "$prefix/lib/boxfeger/helpfileprobe"
ln -s ../lib/boxfeger/helpfileprobe "$prefix/bin/helpfileprobe"
found=$("$prefix/bin/helpfileprobe") || fail "no manual found from the installed program's folder"
[ "$found" = "$(readlink -f "$prefix/lib/boxfeger")/hilfe/index.html" ] || fail "manual found at $found"
grep -q '<title>Boxfeger' "$found" || fail "$found is not the manual"
[ -f "$prefix/share/boxfeger/hilfe/hilfe.css" ] || fail "the manual's style sheet is missing"
rm "$prefix/bin/helpfileprobe" "$prefix/lib/boxfeger/helpfileprobe"

# Desktop entry, icon and AppStream data, and that they name each other.
desktop=$(ls "$prefix"/share/applications/*.desktop)
id=$(basename "$desktop" .desktop)
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
grep -qx 'Exec=boxfeger' "$desktop" || fail "Exec line of $desktop"
grep -qx "Icon=$id" "$desktop" || fail "Icon line of $desktop"
for size in 48 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
    [ -f "$icon" ] || fail "no icon $icon"
    # A PNG's width and height are the 32-bit big-endian numbers at bytes 16 and 20.
    read -r -a header <<<"$(od -An -tu1 -j16 -N8 "$icon")"
    width=$(((header[0] << 24) + (header[1] << 16) + (header[2] << 8) + header[3]))
    height=$(((header[4] << 24) + (header[5] << 16) + (header[6] << 8) + header[7]))
    if [ "$width" -ne "$size" ] || [ "$height" -ne "$size" ]; then fail "$icon is $width x $height"; fi
done
metainfo=$prefix/share/metainfo/$id.metainfo.xml
[ -f "$metainfo" ] || fail "no $metainfo"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "metainfo does not launch $id.desktop"

# The installed program starts and keeps running (ended after two seconds by timeout, 124).
status=0
env -i PATH="$prefix/bin:/usr/bin:/bin" HOME="$work" XDG_CONFIG_HOME="$work/config" \
    QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus \
    timeout 2 boxfeger >"$work/run.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || { cat "$work/run.log" >&2; fail "the installed program ended with $status"; }

echo "installation in $([ "$mode" = --deb ] && echo "the package" || echo "a prefix") checked"
