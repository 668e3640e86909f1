#!/usr/bin/env bash
# Installs the build into a temporary root and runs both programs from there on the examples;
# then builds the Debian package and checks its contents and run-time dependencies.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail

build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "install test: $*" >&2
  exit 1
}

DESTDIR="$tmp/root" cmake --install "$build" --prefix /usr >/dev/null
root="$tmp/root/usr"
for file in bin/lodeminer bin/lodeforge share/man/man1/lodeminer.1 share/man/man1/lodeforge.1 \
    share/doc/lodeminer/examples/classes.csv share/doc/lodeminer/examples/entities.csv; do
  [[ -f "$root/$file" ]] || fail "$file is not installed"
done

mkdir "$tmp/work"
cp "$root/share/doc/lodeminer/examples/classes.csv" "$root/share/doc/lodeminer/examples/entities.csv" "$tmp/work"
cd "$tmp/work"
printf '300\nbaskets.csv\n' | "$root/bin/lodeforge" >/dev/null || fail "installed lodeforge failed"
out=$(printf 'baskets.csv\n\n' | "$root/bin/lodeminer") || fail "installed lodeminer failed"
grep -qx '  Transactions: 300 items' <<<"$out" || fail "lodeminer did not read the generated dataset"
grep -q ' => \[ ' <<<"$out" || fail "lodeminer printed no rule"
# Each output is taken whole before it is searched: grep -q ends at its first match, and a
# program still writing to the closed pipe would fail for it.
for program in lodeminer lodeforge; do
  version=$("$root/bin/$program" --version </dev/null) || fail "$program --version failed"
  grep -q "^$program " <<<"$version" || fail "$program --version"
  help=$("$root/bin/$program" --help </dev/null) || fail "$program --help failed"
  grep -q "Usage" <<<"$help" || fail "$program --help"
done

cd "$build"
cpack -G DEB -B "$tmp/package" >/dev/null || fail "cpack failed"
deb=$(ls "$tmp"/package/lodeminer_*.deb)
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/lodeminer ./usr/bin/lodeforge ./usr/share/man/man1/lodeminer.1 \
    ./usr/share/man/man1/lodeforge.1 ./usr/share/doc/lodeminer/examples/classes.csv; do
  grep -q " $file\$" <<<"$contents" || fail "the package lacks $file"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in zlib1g libzstd1 liblzma5 libbz2-1.0 libcsv3; do
  grep -q "$library" <<<"$depends" || fail "the package does not depend on $library"
done
# A build that inflates gzip with ISA-L declares its runtime library.
libraries=$(ldd "$root/bin/lodeminer")
if grep -q libisal <<<"$libraries" && ! grep -q libisal2 <<<"$depends"; then
  fail "lodeminer links ISA-L but the package does not depend on libisal2"
fi
# The programs run no OpenMP or TBB runtime, so the package neither links nor declares one.
for runtime in libgomp libtbb; do
  for program in lodeminer lodeforge; do
    if grep -q "$runtime" <<<"$(ldd "$root/bin/$program")"; then
      fail "$program links $runtime"
    fi
  done
  if grep -q "$runtime" <<<"$depends"; then
    fail "the package declares $runtime"
  fi
done
made=$(basename "$deb")

# lodeminer-mpi, when it was built: a package of its own, so that the main one needs no MPI.
if [[ -x "$build/miner/mpi/lodeminer-mpi" ]]; then
  version=$("$root/bin/lodeminer-mpi" --version </dev/null) || fail "lodeminer-mpi --version failed"
  grep -q "^lodeminer-mpi " <<<"$version" || fail "lodeminer-mpi --version"
  [[ -f "$root/share/man/man1/lodeminer-mpi.1" ]] || fail "the lodeminer-mpi manual page is not installed"
  grep -q " ./usr/bin/lodeminer-mpi\$" <<<"$contents" && fail "the main package holds lodeminer-mpi"
  grep -qi "mpi" <<<"$depends" && fail "the main package depends on MPI: $depends"
  mpi_deb=$(ls "$tmp"/package/lodeminer-mpi_*.deb) || fail "no lodeminer-mpi package"
  mpi_contents=$(dpkg-deb -c "$mpi_deb")
  for file in ./usr/bin/lodeminer-mpi ./usr/share/man/man1/lodeminer-mpi.1 \
      ./usr/share/doc/lodeminer-mpi/distributed.md; do
    grep -q " $file\$" <<<"$mpi_contents" || fail "the lodeminer-mpi package lacks $file"
  done
  grep -q "libopenmpi3" <<<"$(dpkg-deb -f "$mpi_deb" Depends)" ||
    fail "the lodeminer-mpi package does not depend on the Open MPI runtime"
  made="$made, $(basename "$mpi_deb")"
fi
# The Python module, when it was built: installed where Debian's python3 finds it, and a package of
# its own that names python3 and recommends pandas.
if compgen -G "$build/python/lodeminer/_lodeminer*.so" >/dev/null; then
  site="$root/lib/python3/dist-packages"
  for file in lodeminer/__init__.py lodeminer/__init__.pyi lodeminer/py.typed; do
    [[ -f "$site/$file" ]] || fail "lib/python3/dist-packages/$file is not installed"
  done
  got=$(cd "$tmp/work" && PYTHONPATH="$site" /usr/bin/python3 -c \
    'import lodeminer; print(lodeminer.mine("baskets.csv", "classes.csv", quiet=True).transactions)') ||
    fail "the installed module failed"
  [[ $got == 300 ]] || fail "the installed module read $got transactions, not 300"
  py_deb=$(ls "$tmp"/package/python3-lodeminer_*.deb) || fail "no python3-lodeminer package"
  grep -q " ./usr/lib/python3/dist-packages/lodeminer/__init__.py\$" <<<"$(dpkg-deb -c "$py_deb")" ||
    fail "the python3-lodeminer package lacks the package lodeminer"
  grep -q "python3 (>= 3" <<<"$(dpkg-deb -f "$py_deb" Depends)" ||
    fail "the python3-lodeminer package does not depend on python3"
  grep -q "python3-pandas" <<<"$(dpkg-deb -f "$py_deb" Recommends)" ||
    fail "the python3-lodeminer package does not recommend python3-pandas"
  made="$made, $(basename "$py_deb")"
fi
# The R package, when it was built: installed into the site library of R under the prefix, and a
# package of its own that names R and Rcpp.
if [[ -f "$build/r/library/lodeminer/libs/lodeminer.so" ]]; then
  site="$root/lib/R/site-library"
  [[ -f "$site/lodeminer/libs/lodeminer.so" ]] || fail "lib/R/site-library/lodeminer is not installed"
  got=$(cd "$tmp/work" && R_LIBS="$site" Rscript -e \
    'cat(attr(lodeminer::mine("baskets.csv", "classes.csv", quiet = TRUE), "transactions"))') ||
    fail "the installed R package failed"
  [[ $got == 300 ]] || fail "the installed R package read $got transactions, not 300"
  r_deb=$(ls "$tmp"/package/r-other-lodeminer_*.deb) || fail "no r-other-lodeminer package"
  grep -q " ./usr/lib/R/site-library/lodeminer/libs/lodeminer.so\$" <<<"$(dpkg-deb -c "$r_deb")" ||
    fail "the r-other-lodeminer package lacks the package lodeminer"
  grep -q "r-cran-rcpp" <<<"$(dpkg-deb -f "$r_deb" Depends)" ||
    fail "the r-other-lodeminer package does not depend on r-cran-rcpp"
  made="$made, $(basename "$r_deb")"
fi
echo "install test: ok ($made)"
