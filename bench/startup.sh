#!/usr/bin/env bash
# Times the window's start against a bare QWidget program on a fresh Xvfb server (no window
# manager): bench/startup.sh [--starts=N] [Google Benchmark options]. BUILD_DIR names another
# build folder than build/.
set -euo pipefail
cd "$(dirname "$0")/.."
BuildDir=${BUILD_DIR:-build}
cmake --build "$BuildDir" --target StartUpBench
exec xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24" \
  "$BuildDir/bench/StartUpBench" "$@"
