#!/usr/bin/env bash
# Installs what the test stages need on a fresh Debian machine, when it is
# missing: the compilers and CMake, GoogleTest, valgrind, libpng (the particle
# viewer's pictures), clang with libFuzzer's runtime, dpkg-dev (the .deb's
# computed dependencies), lintian (the .deb's check), SDL2 and the X tools of
# the real-window tests. The Windows stage
# installs its cross compiler and Wine itself (testing/test_windows.sh).
set -euo pipefail

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
command -v cmp >/dev/null || need+=(diffutils)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
command -v valgrind >/dev/null || need+=(valgrind)
[ -f /usr/include/png.h ] || need+=(libpng-dev)
command -v clang++ >/dev/null || need+=(clang)
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
command -v lintian >/dev/null || need+=(lintian)
# The real display's library (its headers at build time, loaded by the
# windowed programs), and the real-window tests' X server, input, window
# information and captures, and image comparison.
[ -f /usr/include/SDL2/SDL.h ] || need+=(libsdl2-dev)
[ -f /usr/include/X11/Xlib.h ] || need+=(libx11-dev)
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xauth >/dev/null || need+=(xauth)
command -v xdotool >/dev/null || need+=(xdotool)
command -v xwininfo >/dev/null || need+=(x11-utils)
[ -x /usr/bin/import ] && [ -x /usr/bin/compare ] || need+=(imagemagick)
# libFuzzer's runtime comes apart from the compiler.
compgen -G '/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a' >/dev/null ||
    need+=(libclang-rt-14-dev)
[ ${#need[@]} -gt 0 ] || exit 0

sudo=()
[[ $(id -u) == 0 ]] || sudo=(sudo)
echo "== installing: ${need[*]}"
"${sudo[@]}" apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}"
