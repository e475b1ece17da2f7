#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test Tarvenkol.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang clang-format
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libqt6opengl6-dev
  qt6-qpa-plugins libgl1-mesa-dev qt6-translations-l10n
  # outside libraries
  libcurl4-openssl-dev libssl-dev libengine-gost-openssl openssl
  libzint-dev libzxing-dev libpoppler-qt6-dev libxlsxwriter-dev
  libquazip1-qt6-dev libminizip-dev qtkeychain-qt6-dev libxtst-dev libcpp-httplib-dev
  zlib1g-dev
  # the Debian package and its checks
  dpkg-dev lintian desktop-file-utils appstream
  # tests, benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-openpyxl xvfb dmtx-utils poppler-utils zint
  # fonts the table and the labels are measured with
  fonts-liberation fonts-dejavu-core
)

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${PACKAGES[@]}" >/dev/null
