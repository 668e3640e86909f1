#!/usr/bin/env bash
# Builds the project and runs its tests. The optional argument names the preset: dev (the
# default), asan (address and undefined-behaviour sanitizers), assertions (the standard library's
# checks) and clang (the dev build with clang) build everything and run every test; release-tests
# builds the programs as released (assert() off) and runs the whole-program tests against them.
# LODE_JOBS caps the parallel build and test jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-dev}
jobs=${LODE_JOBS:-$(nproc)}

if [[ $preset == clang ]]; then
  # The compiler, and the OpenMP runtime of the tests' reference model.
  scripts/setup.sh clang libomp-14-dev
else
  scripts/setup.sh
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
