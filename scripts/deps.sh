#!/usr/bin/env bash
# Installs the Debian 12 packages Kestrova needs to build, run and test,
# skipping the work when they are all there already.
set -euo pipefail

packages=(
  cmake g++ ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev libqt6opengl6-dev qt6-translations-l10n
  libminizip-dev zlib1g-dev libxlsxwriter-dev
  libgtest-dev libbenchmark-dev
  fonts-dejavu-core xvfb xauth poppler-utils unzip
  # The faces reports are stored with (Courier New, Arial, Times New Roman)
  # print in Liberation's faces of the same widths.
  fonts-liberation
  clang libclang-rt-14-dev clang-format
  # Printing: the printer device hands its jobs to CUPS through libcups; the
  # queue tests run their own cupsd with a cups-pdf queue (lpadmin,
  # cupsdisable and cupsreject come with cups-client).
  libcups2-dev cups cups-client printer-driver-cups-pdf
  # The close box of a window behind a dialog is read from the X server.
  libxcb1-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
