#!/usr/bin/env bash
# R CMD check of the R package as its users get it: the source package that the dev build makes
# (target lodeminer_r_tarball), checked in a temporary folder. The PDF manual is left out (it
# needs LaTeX), and an empty local repository stands for CRAN's index, which the check would read
# over the network. Prints the check's report; fails on an ERROR or a WARNING (NOTEs pass).
# LODE_JOBS caps the compiler's jobs (default 8).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target lodeminer_r_tarball >/dev/null
tarball=$(ls "$root"/build/dev/r/lodeminer_*.tar.gz)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/repository/src/contrib"
: >"$work/repository/src/contrib/PACKAGES"
echo "options(repos = c(local = 'file://$work/repository'))" >"$work/profile.R"
status=0
(cd "$work" && R_PROFILE_USER="$work/profile.R" MAKEFLAGS="-j${LODE_JOBS:-8}" \
  R CMD check --no-manual "$tarball") || status=$?
log="$work/lodeminer.Rcheck/00check.log"
if [[ $status -ne 0 ]] || grep -Eq '^Status: .*(ERROR|WARNING)' "$log"; then
  for file in 00install.out tests/testthat.Rout.fail; do
    [[ -f "$work/lodeminer.Rcheck/$file" ]] && tail -n 60 "$work/lodeminer.Rcheck/$file"
  done
  echo "r-check: R CMD check found errors or warnings" >&2
  exit 1
fi
