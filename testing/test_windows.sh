#!/usr/bin/env bash
# testing/test_windows.sh: the Windows stage of CI. Installs the MinGW-w64
# cross compiler and Wine when they are missing, boots a Wine prefix of the
# build's own (build/windows/wineprefix), runs the `windows` workflow preset
# (configure, build, ctest under Wine) and then checks the Windows encoder
# against the host encoder (testing/windows_equivalence.sh). The wine server
# is stopped on the way out, whatever happened.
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

stop_wine() {
    if [[ -d $prefix ]]; then
        WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
        WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
    fi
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

stage "installing, the example consumer against the install, the zip"
bash testing/install_test.sh windows

stage "done; the Windows encoder is $build/bin/M31870265_Kodr.exe"
