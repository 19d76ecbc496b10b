#!/usr/bin/env bash
# Builds everything and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

# Runs one step and prints its wall time when it ends, so that CI's log shows where time goes.
step() {
    local name="$1" start=$SECONDS
    shift
    "$@"
    echo "== $name: $((SECONDS - start)) s" >&2
}

step packages morvane_install_packages
step layers scripts/check_layers.sh
step build morvane_build
step tests ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600
# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, then every fuzz
# target over its seed corpus and for 20 s of new inputs.
step sanitizer-suite morvane_sanitizer_suite
step fuzz scripts/fuzz.sh --seconds 20 --jobs "$(nproc)"
echo "== total: $SECONDS s" >&2
