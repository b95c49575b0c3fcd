#!/usr/bin/env bash
# Takes docs/screenshot.png: the window after a Load, drawn by a virtual X server.
# Usage: scripts/screenshot.sh [IMAGE.nes]   (default: nestest.nes from the shared ROM folder)
# The image is copied to a scratch folder first, so its listing and 1.txt land there.
# BUILD_DIR names another build folder than build/.
set -euo pipefail
cd "$(dirname "$0")/.."
Root=$PWD
bash scripts/install-deps.sh

Image=${1:-$Root/../shared/roms/nestest.nes}
if [ ! -f "$Image" ]; then
  echo "No cartridge image at $Image; name one: scripts/screenshot.sh IMAGE.nes" >&2
  exit 2
fi

BuildDir=${BUILD_DIR:-build}
cmake -S . -B "$BuildDir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNESDIS_GUI=ON -DNESDIS_TESTS=ON
cmake --build "$BuildDir" --parallel "$(nproc)" --target nesdis-screenshot

Scratch=$(mktemp -d)
trap 'rm -rf "$Scratch"' EXIT
cp "$Image" "$Scratch/$(basename "$Image")"
mkdir -p docs

cd "$Scratch"
QT_QPA_PLATFORM=xcb xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24" \
  "$Root/$BuildDir/tests/window/nesdis-screenshot" "$Scratch/$(basename "$Image")" \
  "$Root/docs/screenshot.png"
echo "Wrote docs/screenshot.png"
