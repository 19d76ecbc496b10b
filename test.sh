#!/usr/bin/env bash
# Builds everything and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

morvane_install_packages
scripts/check_layers.sh
morvane_build
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600
# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, then every fuzz
# target over its seed corpus and for 20 s of new inputs.
morvane_sanitizer_suite
scripts/fuzz.sh --seconds 20 --jobs "$(nproc)"
