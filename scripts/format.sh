#!/usr/bin/env bash
# Formats every C++ file of the repository with clang-format and the repository's .clang-format.
# With --check it changes nothing and fails, naming each place, when any file differs from its
# formatted form (CI runs it so).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [[ ${1:-} == --check ]]; then
  clang-format --dry-run --Werror "${files[@]}"
  echo "format: ${#files[@]} files as clang-format writes them"
else
  clang-format -i "${files[@]}"
fi
