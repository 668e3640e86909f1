#!/usr/bin/env bash
# Builds lodeminer and mines the example dataset, answering its prompts from a pipe, so the
# whole dialogue and the rules appear on the terminal.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" >/dev/null

cd examples
printf 'baskets.csv\n\n' | ../build/release/miner/lodeminer
