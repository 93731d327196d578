#!/usr/bin/env bash
# Builds and runs every test stage: the host build in Release, then in Debug
# with AddressSanitizer and UndefinedBehaviorSanitizer. Stops at the first
# failing stage. Usage: tools/run_tests.sh [STAGE...]  (default: all stages)
set -euo pipefail
cd "$(dirname "$0")/.."

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(release asan)

for stage in "${stages[@]}"; do
    echo "== stage: $stage"
    case "$stage" in
    release | asan) cmake --workflow --preset "$stage" ;;
    *)
        echo "unknown stage: $stage" >&2
        exit 2
        ;;
    esac
done
echo "== all stages passed: ${stages[*]}"
