#!/usr/bin/env bash
# Runs one file of the browser tests under pytest with the Python given first; skips (exit status
# 77) with a line that says why when there is no browser to drive: Chromium and its driver on
# PATH (or named by LODE_CHROMIUM and LODE_CHROMEDRIVER) and Selenium for that Python.
set -euo pipefail
python=$1
shift
for tool in "${LODE_CHROMIUM:-chromium}" "${LODE_CHROMEDRIVER:-chromedriver}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: no $tool to test the report in (scripts/setup.sh installs Debian's chromium and chromium-driver)"
    exit 77
  fi
done
if ! "$python" -c 'import pytest, selenium' 2>/dev/null; then
  echo "skipped: $python has no selenium or pytest (scripts/setup.sh installs python3-selenium and python3-pytest)"
  exit 77
fi
exec "$python" -m pytest -q -p no:cacheprovider "$@"
