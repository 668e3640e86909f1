#!/usr/bin/env bash
# Builds the tests with ThreadSanitizer (clang and its OpenMP runtime) and runs the tests that
# run thread teams (CTest label threads): the slice and team tests of the mining code, the
# multi-slice runs of lodeminer, and the dataset source fed by a writer thread with its read-ahead
# thread. Any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh clang libclang-rt-14-dev libomp-14-dev
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "${LODE_JOBS:-$(nproc)}" >/dev/null

# The OpenMP runtime is not instrumented itself; its Archer tool tells the sanitizer about the
# runtime's barriers and locks, and accesses made inside the runtime are not tracked. No report is
# suppressed: the programs' threads are all their own (common/thread_team.h), and the build runs
# the standard parallel algorithms on their serial back end rather than on TBB's uninstrumented
# runtime (cmake/sanitizers.cmake).
export TSAN_OPTIONS="ignore_noninstrumented_modules=1 halt_on_error=1 exitcode=66"
export OMP_TOOL_LIBRARIES=/usr/lib/llvm-14/lib/libarcher.so
export OMP_NUM_THREADS=4
ctest --preset tsan -L threads -j 2
