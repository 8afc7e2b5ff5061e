#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Boxfeger needs.
# Packages that are already present are skipped, so a second run costs nothing.
set -euo pipefail

packages=(
  build-essential cmake clang clang-format
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
  qtkeychain-qt6-dev libglib2.0-dev libgmime-3.0-dev libicu-dev pkg-config
  dovecot-core dovecot-pop3d openssl
  gnome-keyring dbus-x11 libsecret-tools
  dbus-daemon python3-dbusmock
  xvfb xauth xdotool desktop-file-utils appstream xdg-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
