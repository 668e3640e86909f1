#!/usr/bin/env bash
# Renders a manual page and fails on any warning.
# Usage: man_test.sh PAGE
set -euo pipefail
warnings=$(groff -man -ww -z "$1" 2>&1)
if [[ -n "$warnings" ]]; then
  echo "$warnings" >&2
  exit 1
fi
