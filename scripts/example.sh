#!/usr/bin/env bash
# Builds lodeforge and lodeminer, lets lodeforge make a dataset from the example class and entity
# lists in a temporary directory and mines it with lodeminer, answering both programs' prompts
# from a pipe, so both dialogues and the rules appear on the terminal. The dataset is made from a
# fixed seed, so every run prints the same rules (those README.md shows).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" >/dev/null

bin=$PWD/build/release
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/classes.csv examples/entities.csv "$work"
cd "$work"

printf '2000\nbaskets.csv\n' | "$bin/generator/lodeforge" --seed 42
# lodeforge ends on its second prompt, without a line end.
echo
echo
printf 'baskets.csv\n\n' | "$bin/miner/lodeminer"
