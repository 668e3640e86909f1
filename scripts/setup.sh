#!/usr/bin/env bash
# Makes sure the build tools and libraries are installed. As root it installs what is missing
# with apt-get; otherwise it names the packages to install and fails.
set -euo pipefail

packages=(cmake make g++ libtbb-dev libgtest-dev groff-base)
# Compressed datasets: the libraries the miner links, the tools the tests compress with.
packages+=(pkg-config zlib1g-dev libzstd-dev liblzma-dev libbz2-dev gzip zstd xz-utils bzip2)
# Intel's ISA-L, which inflates gzip faster than zlib.
packages+=(libisal-dev)
# The formatting check (scripts/format.sh) and the check of the includes' layers.
packages+=(clang-format python3)
# lodeminer-mpi: Open MPI's compiler wrappers, headers, runtime and mpirun.
packages+=(openmpi-bin libopenmpi-dev)
# Its multi-host test: hosts as network namespaces (ip), each with its own hostname (unshare).
packages+=(iproute2 util-linux)
# The miner's JSON Lines output; the tests check its SVG with xmllint and rsvg-convert.
packages+=(nlohmann-json3-dev libxml2-utils librsvg2-bin)
# Order-line input: RFC 4180 CSV read by libcsv.
packages+=(libcsv-dev)
# The README's recipes for analysts, which the tests run as written, in R and with pandas.
packages+=(r-base-core python3-pandas)
# The Python module: its headers and pybind11 for the build, pytest for its tests; venv and build
# for the test of the package as pip installs it.
packages+=(python3-dev pybind11-dev python3-pytest python3-venv python3-build)
# The R package: R's headers and Rcpp for the build, testthat for its tests and processx for the
# one that interrupts a child R.
packages+=(r-base-dev r-cran-rcpp r-cran-testthat r-cran-processx)
# The HTML report's tests in a real browser: headless Chromium driven through Selenium.
packages+=(chromium chromium-driver python3-selenium)
if [[ $# -gt 0 ]]; then packages+=("$@"); fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  echo "setup: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "setup: please install these packages first: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
