#!/usr/bin/env bash
# Builds everything and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

morvane_install_packages
scripts/check_layers.sh
morvane_build
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600
