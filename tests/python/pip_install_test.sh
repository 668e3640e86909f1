#!/usr/bin/env bash
# The package as Python's own tools install it, from the source tree: the wheel that
# `python3 -m build --no-isolation --wheel` makes installs with pip into a bare virtual environment,
# and `pip install --no-build-isolation SOURCE_DIR` installs into one that sees the system's
# packages. In each, lodeminer imports from the environment, reports the program's version and
# mines the rules that the program prints. pip looks in no index, so nothing is fetched; both
# builds share one CMake build folder, so the second is incremental. The source distribution holds
# the sources and the version. Skipped (exit status 77) when PYTHON cannot make a virtual
# environment (Debian: python3-venv).
# Usage: pip_install_test.sh SOURCE_DIR PYTHON LODEMINER
set -euo pipefail

source=$1
python=$2
lodeminer=$3
examples=$source/examples
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "pip install test: $*" >&2
  exit 1
}

if ! "$python" -c 'import ensurepip, venv' 2>/dev/null; then
  echo "pip install test: skipped: $python cannot make a virtual environment (Debian: python3-venv)"
  exit 77
fi
"$python" -c 'import build' 2>/dev/null || fail "$python has no module build (Debian: python3-build)"
# The package comes from the environments alone, never from the build tree.
unset PYTHONPATH
export PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_NO_INPUT=1
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}

# Runs a step quietly; when it fails, shows the end of its output.
quietly() {
  local what=$1
  shift
  "$@" >"$tmp/log" 2>&1 || {
    tail -n 40 "$tmp/log" >&2
    fail "$what failed"
  }
}

cat >"$tmp/mine.py" <<'EOF'
import importlib.metadata
import sys

import lodeminer

classes, entities = sys.argv[1:]
lodeminer.forge(500, classes, entities, seed=11, path="baskets.csv")
with open("rules.txt", "w", encoding="utf-8") as out:
    out.write(lodeminer.mine("baskets.csv", classes).text())
print(lodeminer.__file__)
print(lodeminer.__version__, importlib.metadata.version("lodeminer"))
EOF
program_version=$("$lodeminer" --version </dev/null) || fail "lodeminer --version failed"
program_version=${program_version#lodeminer }

# The package in VENV imports from there, has the program's version and mines its rules.
check_venv() {
  local venv=$1 work=$1.work file version metadata
  mkdir "$work"
  (cd "$work" && "$venv/bin/python" "$tmp/mine.py" "$examples/classes.csv" \
    "$examples/entities.csv") >"$work/said" || fail "mining in $venv failed"
  { read -r file && read -r version metadata; } <"$work/said"
  [[ $file == "$venv"/lib/python3*/site-packages/lodeminer/__init__.py ]] ||
    fail "lodeminer was imported from $file, not from $venv"
  [[ $version == "$program_version" ]] ||
    fail "lodeminer.__version__ is $version, lodeminer --version says $program_version"
  [[ $metadata == "$program_version" ]] || fail "the installed distribution's version is $metadata"
  "$lodeminer" --classes "$examples/classes.csv" "$work/baskets.csv" >"$work/expected" </dev/null ||
    fail "lodeminer failed on the forged baskets"
  [[ -s $work/expected ]] || fail "lodeminer printed no rule"
  cmp -s "$work/expected" "$work/rules.txt" || {
    diff "$work/expected" "$work/rules.txt" >&2 || true
    fail "the rules mined in $venv are not the program's"
  }
}

quietly "python3 -m build --no-isolation --wheel" "$python" -m build --no-isolation --wheel \
  --outdir "$tmp/dist" -C build-dir="$tmp/cmake" "$source"
wheels=("$tmp"/dist/lodeminer-*.whl)
[[ ${#wheels[@]} -eq 1 && -f ${wheels[0]} ]] || fail "the build made no single wheel: ${wheels[*]}"
quietly "making a bare virtual environment" "$python" -m venv "$tmp/bare"
quietly "pip install of the wheel" "$tmp/bare/bin/pip" install "${wheels[0]}"
check_venv "$tmp/bare"

quietly "making a virtual environment" "$python" -m venv --system-site-packages "$tmp/site"
quietly "pip install --no-build-isolation" "$tmp/site/bin/pip" install --no-build-isolation \
  --config-settings build-dir="$tmp/cmake" "$source"
check_venv "$tmp/site"

# The source distribution holds the sources that git tracks, and the metadata, with the version.
quietly "python3 -m build --no-isolation --sdist" "$python" -m build --no-isolation --sdist \
  --outdir "$tmp/dist" "$source"
base=lodeminer-$program_version
listed=$(tar -tzf "$tmp/dist/$base.tar.gz") || fail "the build made no $base.tar.gz"
for file in PKG-INFO pyproject.toml CMakeLists.txt python/build_backend/lodeminer_build.py \
    python/module.cpp python/lodeminer/__init__.py miner/run/run.h; do
  grep -qx "$base/$file" <<<"$listed" || fail "the source distribution lacks $file"
done
grep -q "^$base/build/" <<<"$listed" && fail "the source distribution holds a build folder"
grep -qx "Version: $program_version" <<<"$(tar -xzOf "$tmp/dist/$base.tar.gz" "$base/PKG-INFO")" ||
  fail "the source distribution's PKG-INFO has not the version $program_version"
echo "pip install test: ok (${wheels[0]##*/})"
