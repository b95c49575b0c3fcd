#!/usr/bin/env bash
# Builds the program and starts its window. Installs what building and running need first
# (not what the tests need: scripts/test.sh installs that).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNESDIS_GUI=ON -DNESDIS_TESTS=OFF \
  -DNESDIS_BENCH=OFF
cmake --build build --parallel "$(nproc)" --target nesdis
exec build/app/nesdis "$@"
