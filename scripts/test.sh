#!/usr/bin/env bash
# Builds the project and runs every test. The optional argument names the build preset: dev (the
# default), asan (address and undefined-behaviour sanitizers) or assertions (the standard
# library's checks). LODE_JOBS caps the parallel build and test jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-dev}
jobs=${LODE_JOBS:-$(nproc)}

scripts/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
