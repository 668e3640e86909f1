#!/usr/bin/env bash
# Builds the project and runs every test. The optional argument names the build preset:
# dev (the default) or asan (address and undefined-behaviour sanitizers).
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-dev}
jobs=$(nproc)

scripts/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
