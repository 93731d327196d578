#!/usr/bin/env bash
# Builds and runs every test stage: the host build in Release, then in Debug
# with AddressSanitizer and UndefinedBehaviorSanitizer, then the 32-bit
# Windows build under Wine with its comparison against the host encoder.
# Stops at the first failing stage.
# Usage: tools/run_tests.sh [STAGE...]  (default: release asan windows)
set -euo pipefail
cd "$(dirname "$0")/.."

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(release asan windows)

for stage in "${stages[@]}"; do
    echo "== stage: $stage"
    case "$stage" in
    release | asan) cmake --workflow --preset "$stage" ;;
    windows) bash tools/test_windows.sh ;;
    *)
        echo "unknown stage: $stage" >&2
        exit 2
        ;;
    esac
done
echo "== all stages passed: ${stages[*]}"
