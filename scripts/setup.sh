#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again: packages
# already present are skipped, and the package lists are refreshed at most once.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  clang-14 libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  binutils-m68k-linux-gnu z80asm
  zlib1g-dev libtinyxml2-dev
  libsdl1.2-compat-dev libsdl-mixer1.2-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  xvfb xauth xdotool x11-utils x11-apps libx11-dev
  libglfw3-dev libfreetype-dev libfontconfig-dev libminizip-dev libstb-dev
  libsqlite3-dev sqlite3 fonts-dejavu-core fonts-wqy-microhei
  sox imagemagick
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
stamp=/var/lib/apt/periodic/.project-update-stamp
if [ ! -e "$stamp" ]; then
  $SUDO apt-get update -q
  $SUDO mkdir -p "$(dirname "$stamp")" && $SUDO touch "$stamp"
fi
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
