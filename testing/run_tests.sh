#!/usr/bin/env bash
# Builds and runs every test stage: the host build in Release, its install
# with the example consumer and the .deb, then in Debug
# with AddressSanitizer and UndefinedBehaviorSanitizer, then the Release
# encoder's end-to-end runs under valgrind's memcheck, then a short run of
# every fuzz target (TQ_FUZZ_SECONDS each, default 60), then the 32-bit
# Windows build under Wine with its comparison against the host encoder.
# Stops at the first failing stage.
# Usage: testing/run_tests.sh [STAGE...]  (default: all stages)
set -euo pipefail
cd "$(dirname "$0")/.."
. testing/private_win32.sh

bash testing/install_deps.sh

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(release install asan valgrind fuzz windows)

for stage in "${stages[@]}"; do
    echo "== stage: $stage"
    case "$stage" in
    release | asan) cmake --workflow --preset "$stage" ;;
    valgrind)
        # No memory errors and no definite leaks in any end-to-end run.
        cmake --preset release
        cmake --build --preset release --target M31870265_Kodr
        TQ_HOST=1 TQ_RUN="valgrind --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite -q" \
            bash tests/app/EncoderEndToEnd.sh "$PWD/build/release/bin/M31870265_Kodr" \
            "$PWD/build/valgrind-e2e" "$PWD/samples"
        # Every global of the start-up table built, checked and torn down.
        cmake --build --preset release --target startup_probe
        valgrind --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite -q \
            "$PWD/build/release/bin/startup_probe" >/dev/null
        ;;
    install)
        # Install, the example consumer against the install, the .deb.
        cmake --preset release
        cmake --build --preset release
        bash testing/install_test.sh host
        ;;
    fuzz) bash fuzz/run_smoke.sh "${TQ_FUZZ_SECONDS:-60}" ;;
    windows) bash testing/test_windows.sh ;;
    *)
        echo "unknown stage: $stage" >&2
        exit 2
        ;;
    esac
done
echo "== all stages passed: ${stages[*]}"
