#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Usage: scripts/install-deps.sh [run|test|all]
#   run   what building the programs and starting the window need (scripts/run.sh)
#   test  that and what the test suite, the benchmarks and the fuzzing need (scripts/test.sh)
#   all   the same as test; the default
# Safe to run again: it only asks apt for what is missing.
set -euo pipefail

RunPackages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  libcli11-dev libtomlplusplus-dev help2man
)
# cc65 assembles the test images and checks the ca65 round trip; clang builds the fuzz
# targets; valgrind counts instructions; xvfb and the fonts serve the window's tests; strace
# kills a project run at each of its renames, to show that a crash loses nothing.
TestPackages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  cc65 make clang libclang-rt-14-dev valgrind
  xvfb xauth fonts-liberation
  dpkg-dev file desktop-file-utils
  strace
)

case "${1:-all}" in
  run) Packages=("${RunPackages[@]}") ;;
  test|all) Packages=("${RunPackages[@]}" "${TestPackages[@]}") ;;
  *) echo "usage: $0 [run|test|all]" >&2; exit 2 ;;
esac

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
