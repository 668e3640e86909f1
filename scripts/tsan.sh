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
# runtime's barriers and locks, and accesses made inside the runtime are not tracked.
# TBB's runtime is not instrumented either; tsan.supp says which reports that costs.
export TSAN_OPTIONS="ignore_noninstrumented_modules=1 halt_on_error=1 exitcode=66 suppressions=$PWD/scripts/tsan.supp"
# llvm-symbolizer, started by the sanitizer to name the frames of the suppressed reports, says on
# standard error when a frame lies in no file (a return address on the stack); the tests that
# compare the programs' standard error would take that for output. A wrapper of the same name,
# which the sanitizer needs to speak its protocol, keeps the symbolizer's own messages back.
symbolizer_dir=$PWD/build/tsan/symbolizer
mkdir -p "$symbolizer_dir"
printf '#!/bin/sh\nexec /usr/bin/llvm-symbolizer-14 "$@" 2>/dev/null\n' >"$symbolizer_dir/llvm-symbolizer"
chmod +x "$symbolizer_dir/llvm-symbolizer"
TSAN_OPTIONS+=" external_symbolizer_path=$symbolizer_dir/llvm-symbolizer"
export OMP_TOOL_LIBRARIES=/usr/lib/llvm-14/lib/libarcher.so
export OMP_NUM_THREADS=4
ctest --preset tsan -L threads -j 2
