#!/usr/bin/env bash
# testing/test_windows.sh: the Windows stage of CI. Installs the MinGW-w64
# cross compiler and Wine when they are missing, boots a Wine prefix of the
# build's own (build/windows/wineprefix), runs the `windows` workflow preset
# (configure, build, ctest under Wine), checks the Windows encoder against
# the host encoder (testing/windows_equivalence.sh) and runs the real-window
# tests on the .exe files with Wine's X11 driver, in a second prefix. The
# wine servers are stopped on the way out, whatever happened.
set -euo pipefail

cd "$(dirname "$(realpath "$0")")/.."
. testing/private_win32.sh
build=build/windows
prefix=$PWD/$build/wineprefix

stage() { echo "== test_windows: $* (${SECONDS}s)"; }

have_tools() {
    command -v i686-w64-mingw32-g++-posix && command -v i686-w64-mingw32-gcc-posix &&
        command -v wine && command -v wineserver &&
        dpkg-query -W -f='${Status}' wine32:i386 | grep -q 'ok installed'
}

if ! have_tools >/dev/null 2>&1; then
    stage "installing the cross compiler and Wine"
    sudo=()
    if [[ $(id -u) != 0 ]]; then
        sudo=(sudo)
    fi
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        "${sudo[@]}" dpkg --add-architecture i386
    fi
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y g++-mingw-w64-i686 wine wine32:i386
fi

# The real-window tests' prefix keeps Wine's X11 driver.
x11prefix=$PWD/$build/wineprefix-x11

stop_wine() {
    for p in "$prefix" "$x11prefix"; do
        if [[ -d $p ]]; then
            WINEPREFIX=$p wineserver -k 2>/dev/null || true
            WINEPREFIX=$p wineserver -w 2>/dev/null || true
        fi
    done
}
trap 'stop_wine; tq_private_win32_cleanup' EXIT

# One server for the whole stage; the first run creates the prefix.
export TQ_WINE_LINGER=3600
run=("$PWD/testing/wine_run.sh" "$prefix")
stage "booting the Wine prefix $prefix"
"${run[@]}" cmd /c exit 0 </dev/null >/dev/null

stage "configure, build and test: cmake --workflow --preset windows"
cmake --workflow --preset windows

stage "building the host encoder and tq_make_random_case for the comparison"
cmake --preset release >/dev/null
cmake --build --preset release --target M31870265_Kodr tq_make_random_case

stage "comparing the host and the Windows encoder"
TQ_RUN="${run[*]}" testing/windows_equivalence.sh build/release/bin/M31870265_Kodr \
    "$build/bin/M31870265_Kodr.exe" "$build/equivalence"

stage "the programs' real windows under Wine's X11 driver, on an X server of the test's own"
bash testing/install_deps.sh
cmake --build --preset release --target tq_wm_close
# Its desktop process must come up on the test's server, not an earlier one.
WINEPREFIX=$x11prefix wineserver -k 2>/dev/null || true
TQ_WINE_GRAPHICS=x11 TQ_RUN="$PWD/testing/wine_run.sh $x11prefix" \
    bash tests/tools/RealWindowsEndToEnd.sh "$PWD/$build/bin/tq_input_monitor.exe" \
    "$PWD/$build/bin/tq_particles.exe" "$PWD/build/release/bin/tq_wm_close" \
    "$PWD/$build/real-windows-e2e"
WINEPREFIX=$x11prefix wineserver -k 2>/dev/null || true

stage "installing, the example consumer against the install, the zip"
bash testing/install_test.sh windows

stage "done; the Windows encoder is $build/bin/M31870265_Kodr.exe"
