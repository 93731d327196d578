#!/usr/bin/env bash
# The encoder is untouched by the real display: its dynamic dependencies
# name no display library, and a run with a display there loads none.
#
#   EncoderNoDisplay.sh ENCODER SAMPLES WORKDIR

. "$(dirname "${BASH_SOURCE[0]}")/../support/EndToEnd.sh"
set -u

encoder=$1
samples=$2
work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 2

begin "no display library among the encoder's dependencies"
needed=$(readelf -d "$encoder" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
# The C and C++ run-times (and a sanitizer's) only.
for library in $needed; do
    case "$library" in
    libstdc++.so.* | libm.so.* | libgcc_s.so.* | libc.so.* | libasan.so.* | libubsan.so.*) ;;
    *) fail "NEEDED: $library (all: $needed)" ;;
    esac
done
end

begin "a run with a display at hand loads no display library"
# The dynamic loader names every library it loads; DISPLAY points nowhere,
# so a library that tried to reach it would fail the run as well.
DISPLAY=:65000 WAYLAND_DISPLAY=none LD_DEBUG=libs "$encoder" "$samples/sample.tbl" \
    "$samples/sample.bmp" out.bin >stdout.txt 2>loader.txt || fail "exit status $?"
grep -qi 'sdl\|libx11\|wayland' loader.txt && fail "loaded: $(grep -i 'sdl\|x11\|wayland' loader.txt | head -3)"
grep -q 'Compression_Ratio' stdout.txt || fail "no ratio line: $(cat stdout.txt)"
end

finish
