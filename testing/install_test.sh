#!/usr/bin/env bash
# install_test.sh host|windows: installs a build into a fresh prefix, checks
# the layout, builds examples/consumer against the installed package alone and
# runs it; then builds the package (host: a .deb, installed with dpkg, checked
# with the end-to-end script from the PATH and removed again when running as
# root; windows: a .zip, checked for its layout).
#   host     needs build/release (the release preset, built)
#   windows  needs build/windows and its Wine prefix (the windows preset)
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/.."
root=$PWD
target=${1:-host}
case "$target" in
host) build=build/release exe= ;;
windows) build=build/windows exe=.exe ;;
*)
    echo "usage: install_test.sh host|windows" >&2
    exit 2
    ;;
esac
work=$root/build/install-test-$target
rm -rf "$work" && mkdir -p "$work"
prefix=$work/prefix
failures=0
check() { # check DESCRIPTION COMMAND...
    if "${@:2}"; then
        echo "ok: $1"
    else
        echo "FAIL: $1"
        failures=$((failures + 1))
    fi
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log"
for f in "bin/M31870265_Kodr$exe" "bin/tq_make_hufftable$exe" "bin/tq_debug_viewer$exe" \
    "bin/tq_input_monitor$exe" "bin/tq_table_check$exe" "bin/tq_huff_decode$exe" \
    include/tq/platform/App.h include/tq/core/ChunkBuffer.h include/tq/core/Startup.h \
    include/tq/core/List.h include/tq/engine/File.h include/tq/winapi/Win32.h \
    include/tq/app/Huffman.h include/tq/app/HuffmanPack.h include/tq/app/HuffDecoder.h \
    include/tq/app/TableText.h include/tq/app/HuffmanCodeLengths.h \
    lib/libtq_core.a lib/libtq_engine.a lib/libtq_app.a lib/cmake/tq/tqConfig.cmake \
    lib/cmake/tq/tqConfigVersion.cmake lib/cmake/tq/tqTargets.cmake; do
    check "installed $f" test -f "$prefix/$f"
done
for f in "bin/core_tests$exe" "bin/tq_make_random_case$exe" "bin/encode_fuzzer$exe" \
    "bin/tq_bench_encode$exe" include/tq/app/HuffmanPackKernels.h include/tq/tools \
    include/tq/particles/ChunkBuffer.h include/tq/engine/Startup.h; do
    check "not installed: $f" test ! -e "$prefix/$f"
done
if [[ $target == host ]]; then
    # The particle viewer writes PNG through the host's libpng.
    check "installed bin/tq_particles" test -f "$prefix/bin/tq_particles"
    for page in M31870265_Kodr tq_table_check tq_huff_decode tq_particles tq_input_monitor; do
        check "manual page $page" test -f "$prefix/share/man/man1/$page.1"
    done
fi

# The consumer sees only the installed package.
consumer=$work/consumer
config=(-S examples/consumer -B "$consumer" -DCMAKE_BUILD_TYPE=Release)
run=()
if [[ $target == host ]]; then
    config+=(-DCMAKE_PREFIX_PATH="$prefix")
else
    config+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -Dtq_DIR="$prefix/lib/cmake/tq")
    run=("$root/testing/wine_run.sh" "$root/$build/wineprefix")
fi
cmake "${config[@]}" >"$work/consumer-configure.log"
cmake --build "$consumer" >"$work/consumer-build.log"
"${run[@]}" "$consumer/tq_consumer$exe" samples/sample.tbl </dev/null | tr -d '\r' >"$work/consumer.out"
check "the consumer reads the sample table" grep -qx '250 code lines, probabilities sum to 1.000000' "$work/consumer.out"
check "the consumer evaluates left to right" grep -qx '3/8+1/16 = 0.0859375, 2+3\*4 = 20' "$work/consumer.out"
if [[ $target == host ]]; then
    # tq::tq brings every start-up global, also those the program never names.
    check "the consumer holds the start-up globals" \
        bash -c "nm -C '$consumer/tq_consumer' | grep -w -e g_tqCPU -e g_tqForceRegister | wc -l | grep -qx 2"
fi

if [[ $target == host ]]; then
    (cd "$build" && cpack -G DEB >"$work/cpack.log")
    deb=$(ls "$build"/packages/*.deb)
    check "the .deb holds the encoder in /usr/bin" \
        bash -c "dpkg-deb -c '$deb' | grep ' ./usr/bin/M31870265_Kodr$' >/dev/null"
    check "the .deb holds the CMake package" \
        bash -c "dpkg-deb -c '$deb' | grep ' ./usr/lib/cmake/tq/tqConfig.cmake$' >/dev/null"
    if [[ $(id -u) == 0 ]] && command -v dpkg >/dev/null; then
        dpkg -i "$deb" >"$work/dpkg-install.log"
        check "M31870265_Kodr is on the PATH" test "$(command -v M31870265_Kodr)" = /usr/bin/M31870265_Kodr
        check "the installed encoder passes the end-to-end script" \
            bash tests/app/EncoderEndToEnd.sh /usr/bin/M31870265_Kodr "$work/e2e" "$root/samples"
        check "man finds the manual page" test -f /usr/share/man/man1/M31870265_Kodr.1
        dpkg -r m31870265-kodr >"$work/dpkg-remove.log"
        check "dpkg -r removes the encoder" test ! -e /usr/bin/M31870265_Kodr
    else
        echo "note: not root, the .deb is built but not installed"
    fi
else
    (cd "$build" && cpack -G ZIP >"$work/cpack.log")
    zip=$(ls "$build"/packages/*.zip)
    cmake -E tar tf "$zip" >"$work/zip.list"
    for f in bin/M31870265_Kodr.exe include/tq/core/List.h lib/libtq_core.a lib/cmake/tq/tqConfig.cmake; do
        check "the zip holds $f" grep -q "/$f\$" "$work/zip.list"
    done
fi

if [[ $failures -gt 0 ]]; then
    echo "install_test $target: $failures checks failed (logs in $work)"
    exit 1
fi
echo "install_test $target: all checks passed"
