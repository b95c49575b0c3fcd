#!/usr/bin/env bash
# Builds everything and runs the whole test suite. Installs what is missing first.
# Usage: scripts/test.sh [--sanitize]   (AddressSanitizer and UndefinedBehaviorSanitizer)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test

BuildDir=build
CmakeArgs=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNESDIS_GUI=ON -DNESDIS_TESTS=ON -DNESDIS_BENCH=ON)
if [ "${1:-}" = "--sanitize" ]; then
  BuildDir=build-sanitize
  CmakeArgs=(-DCMAKE_BUILD_TYPE=Debug -DNESDIS_SANITIZE=ON -DNESDIS_TESTS=ON -DNESDIS_BENCH=OFF)
fi

cmake -S . -B "$BuildDir" -G Ninja "${CmakeArgs[@]}"
cmake --build "$BuildDir" --parallel "$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$BuildDir" --output-on-failure --parallel "$(nproc)"
