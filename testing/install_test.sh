#!/usr/bin/env bash
# install_test.sh host|windows: installs a build into a fresh prefix, checks
# the layout, builds examples/consumer against the installed package alone and
# runs it, and compiles every installed header alone in both include forms;
# then builds the package (host: a .deb, checked by lintian, installed with
# dpkg, its programs driven by the end-to-end scripts from the PATH, and
# removed again when running as root; windows: a .zip, checked for its
# layout).
#   host     needs build/release (the release preset, built)
#   windows  needs build/windows and its Wine prefix (the windows preset)
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/.."
root=$PWD
target=${1:-host}
case "$target" in
host) build=build/release exe= libdir=lib/$(gcc -print-multiarch) ;;
windows) build=build/windows exe=.exe libdir=lib ;;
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
    "bin/tq_post_input$exe" "bin/tq_debug_send$exe" "bin/tq_make_sample$exe" \
    include/tq/platform/App.h include/tq/core/ChunkBuffer.h include/tq/core/Startup.h \
    include/tq/core/List.h include/tq/engine/File.h include/tq/winapi/Win32.h \
    include/tq/app/Huffman.h include/tq/app/HuffmanPack.h include/tq/app/HuffDecoder.h \
    include/tq/app/TableText.h include/tq/app/HuffmanCodeLengths.h \
    "$libdir/libtq_core.a" "$libdir/libtq_engine.a" "$libdir/libtq_app.a" \
    "$libdir/cmake/tq/tqConfig.cmake" "$libdir/cmake/tq/tqConfigVersion.cmake" \
    "$libdir/cmake/tq/tqTargets.cmake"; do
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
    for program in "$prefix"/bin/*; do
        page=$prefix/share/man/man1/$(basename "$program").1.gz
        check "a compressed manual page for $(basename "$program")" gzip -t "$page"
    done
    for f in copyright changelog.Debian.gz README.md; do
        check "installed share/doc/m31870265-kodr/$f" test -f "$prefix/share/doc/m31870265-kodr/$f"
    done
    # Every installed header compiles alone, included as other libraries'
    # headers are (<tq/core/Expr.h>, the prefix's include/ on the path) and
    # as in this tree ("core/Expr.h", include/tq/ on the path).
    headers_ok() {
        local form=$1 header name
        while IFS= read -r header; do
            name=${header#"$prefix"/include/tq/}
            if [[ $form == angled ]]; then
                printf '#include <tq/%s>\n' "$name" >"$work/header.cpp"
                g++ -std=c++20 -fsyntax-only -I"$prefix/include" "$work/header.cpp" ||
                    { echo "<tq/$name> does not compile"; return 1; }
            else
                printf '#include "%s"\n' "$name" >"$work/header.cpp"
                g++ -std=c++20 -fsyntax-only -I"$prefix/include/tq" "$work/header.cpp" ||
                    { echo "\"$name\" does not compile"; return 1; }
            fi
        done < <(find "$prefix/include/tq" -name '*.h' | sort)
    }
    check "every header as <tq/...> with include/ on the path" headers_ok angled
    check "every header as \"core/...\" with include/tq/ on the path" headers_ok quoted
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
    rm -f "$build"/packages/*.deb
    (cd "$build" && cpack -G DEB >"$work/cpack.log")
    deb=$(ls "$build"/packages/*.deb)
    check "the .deb holds the encoder in /usr/bin" \
        bash -c "dpkg-deb -c '$deb' | grep ' ./usr/bin/M31870265_Kodr$' >/dev/null"
    check "the .deb holds the CMake package in the multiarch directory" \
        bash -c "dpkg-deb -c '$deb' | grep ' ./usr/$libdir/cmake/tq/tqConfig.cmake$' >/dev/null"
    # Depends computed from what the programs link: tq_particles brings libpng
    # (and with it zlib).
    depends=$(dpkg-deb -f "$deb" Depends)
    for package in libc6 libstdc++6 libpng16-16; do
        check "Depends names $package" grep -q "\b$package\b" <<<"$depends"
    done
    version=$(dpkg-deb -f "$deb" Version)
    # lintian: errors fail the check, warnings are listed in the log.
    lintian_clean() {
        lintian "$deb" >"$work/lintian.log" 2>&1
        grep -v '^running with root privileges' "$work/lintian.log" | sed 's/^/  lintian: /'
        ! grep -q '^E: ' "$work/lintian.log"
    }
    if command -v lintian >/dev/null; then
        check "lintian finds no error in the .deb" lintian_clean
    else
        check "lintian is installed (testing/install_deps.sh)" false
    fi
    if [[ $(id -u) == 0 ]] && command -v dpkg >/dev/null; then
        dpkg -i "$deb" >"$work/dpkg-install.log"
        check "M31870265_Kodr is on the PATH" test "$(command -v M31870265_Kodr)" = /usr/bin/M31870265_Kodr
        check "the installed encoder passes the end-to-end script" \
            bash tests/app/EncoderEndToEnd.sh /usr/bin/M31870265_Kodr "$work/e2e" "$root/samples"
        # The installed user programs, each with the shared conventions and
        # --version equal to the package's.
        export TQ_EXPECT_VERSION=${version%-*}
        check "the installed table tools pass their end-to-end script" \
            bash tests/tools/TableToolsEndToEnd.sh /usr/bin "$work/table-tools" "$root/samples"
        check "the installed tq_particles passes its end-to-end script" \
            bash tests/tools/ParticlesEndToEnd.sh /usr/bin/tq_particles "$work/particles"
        check "the installed input monitor and poster pass their end-to-end script" \
            bash tests/tools/InputMonitorEndToEnd.sh /usr/bin/tq_input_monitor \
            /usr/bin/tq_post_input "$work/input-monitor"
        check "the installed debug viewer and sender pass their end-to-end script" \
            bash tests/tools/DebugViewerEndToEnd.sh /usr/bin/tq_debug_viewer /usr/bin/tq_debug_send \
            /usr/bin/M31870265_Kodr "$work/debug-viewer"
        unset TQ_EXPECT_VERSION
        check "man finds the manual pages" \
            bash -c "man -w tq_post_input && man -w tq_huff_decode" >/dev/null
        check "the consumer builds against the installed package" \
            bash -c "cmake -S examples/consumer -B '$work/consumer-deb' -DCMAKE_BUILD_TYPE=Release >/dev/null && cmake --build '$work/consumer-deb' >/dev/null"
        dpkg -r m31870265-kodr >"$work/dpkg-remove.log"
        check "dpkg -r removes the encoder" test ! -e /usr/bin/M31870265_Kodr
        check "dpkg -r leaves no file of the package" \
            bash -c "! dpkg-deb -c '$deb' | awk '{ print substr(\$6, 2) }' | grep -v '/$' | xargs -r ls -d 2>/dev/null | grep ."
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
