#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Safe to run again: it only asks apt for what is missing.
set -euo pipefail

Packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  cc65 clang libclang-rt-14-dev valgrind
  xvfb xauth fonts-liberation
  dpkg-dev file desktop-file-utils
)

Missing=()
for Package in "${Packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$Package" 2>/dev/null | grep -q "install ok installed"; then
    Missing+=("$Package")
  fi
done

if [ ${#Missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  Sudo=sudo
else
  Sudo=
fi
echo "Installing: ${Missing[*]}"
$Sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $Sudo apt-get install -y -qq --no-install-recommends "${Missing[@]}"
