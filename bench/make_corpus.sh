#!/usr/bin/env bash
# Assembles the benchmark corpus from files a Debian machine already holds,
# each input cut (or repeated) to the same size, beside its table from
# tq_make_hufftable (full Huffman lengths, no limit):
#
#   license  the license and copyright texts (/usr/share/common-licenses,
#            /usr/share/doc/*/copyright)
#   man      the manual pages, unpacked troff source
#   elf      the ELF libraries and programs (/usr/lib/<arch>, /usr/bin),
#            taken alternately in name order
#   bmp      samples/sample.bmp, repeated
#   random   tq_make_sample's random bytes
#
#   bench/make_corpus.sh [BUILD_DIR [OUT_DIR]]
#       default build/bench and build/bench-data/corpus
#   TQ_MIB   input size in MiB (default 64)
#   TQ_ONLY  assemble only these inputs (space-separated names)
# Files already there are kept; nothing is written outside OUT_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
. testing/private_win32.sh

build=${1:-build/bench}
dir=${2:-build/bench-data/corpus}
mib=${TQ_MIB:-64}
only=${TQ_ONLY:-license man elf bmp random}
bin=$build/bin
bytes=$((mib << 20))
for exe in tq_make_sample tq_make_hufftable; do
    [ -x "$bin/$exe" ] || { echo "make_corpus.sh: $bin/$exe missing; build the bench preset" >&2; exit 2; }
done
mkdir -p "$dir"

# Regular, non-empty files only, in byte order of their names:
# list_files DIR... -- FIND_TEST...
list_files() {
    local dirs=()
    while [ "$1" != -- ]; do dirs+=("$1"); shift; done
    shift
    find "${dirs[@]}" -type f -size +0 \( "$@" \) 2>/dev/null | LC_ALL=C sort
}

# The stream on stdin, repeated from its start until `bytes` are there.
# The stream is kept once in $1.part.once and then read over and over.
fill() {
    local out=$1
    local once=$out.part.once
    head -c "$bytes" >"$once" || true
    local have
    have=$(stat -c %s "$once")
    if [ "$have" -eq 0 ]; then
        rm -f "$once"
        echo "make_corpus.sh: no input found for $(basename "$out")" >&2
        return 1
    fi
    local copies=$(((bytes + have - 1) / have))
    for ((i = 0; i < copies; i++)); do cat "$once"; done | head -c "$bytes" >"$out.part" || true
    rm -f "$once"
    [ "$(stat -c %s "$out.part")" -eq "$bytes" ] || { echo "make_corpus.sh: $out came out short" >&2; return 1; }
    mv "$out.part" "$out"
}

cat_files() {
    while IFS= read -r f; do cat -- "$f" 2>/dev/null || true; done
}

unpack_files() {
    while IFS= read -r f; do
        case $f in
        *.gz) gzip -dc -- "$f" 2>/dev/null || true ;;
        *.xz) xz -dc -- "$f" 2>/dev/null || true ;;
        *.bz2) bzip2 -dc -- "$f" 2>/dev/null || true ;;
        *) cat -- "$f" 2>/dev/null || true ;;
        esac
    done
}

# ELF files only: the four bytes 0x7F 'E' 'L' 'F' at the start.
elf_files() {
    while IFS= read -r f; do
        [ "$(head -c 4 -- "$f" 2>/dev/null | od -An -c | tr -d ' ')" = '177ELF' ] && printf '%s\n' "$f"
    done
}

libdir=/usr/lib/$(gcc -dumpmachine 2>/dev/null || echo x86_64-linux-gnu)
[ -d "$libdir" ] || libdir=/usr/lib

for name in $only; do
    out=$dir/$name-${mib}m.bin
    if [ ! -f "$out" ]; then
        echo "make_corpus.sh: assembling $out" >&2
        set +o pipefail
        case $name in
        license) list_files /usr/share/common-licenses /usr/share/doc -- -name copyright -o -path '/usr/share/common-licenses/*' |
            cat_files | fill "$out" ;;
        man) list_files /usr/share/man -- -path '/usr/share/man/man*' | unpack_files | fill "$out" ;;
        elf) paste -d '\n' <(find "$libdir" -maxdepth 1 -type f | LC_ALL=C sort) \
            <(find /usr/bin -maxdepth 1 -type f | LC_ALL=C sort) | grep -v '^$' |
            elf_files | cat_files | fill "$out" ;;
        bmp) cat samples/sample.bmp | fill "$out" ;;
        random) "$bin/tq_make_sample" random "$out" "$bytes" ;;
        *) echo "make_corpus.sh: unknown input '$name'" >&2; exit 2 ;;
        esac
        set -o pipefail
        # The producers end on a closed pipe once fill has its bytes.
        [ -f "$out" ] || { echo "make_corpus.sh: could not assemble $out" >&2; exit 1; }
    fi
    table=${out%.bin}.tbl
    [ -f "$table" ] || "$bin/tq_make_hufftable" "$out" "$table"
done
