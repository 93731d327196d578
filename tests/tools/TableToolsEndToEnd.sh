#!/usr/bin/env bash
# End-to-end runs of tq_table_check and tq_huff_decode: one small fixture
# table per finding of the checker, and round trips (encode, then decode with
# --count) for the samples and for tables from tq_make_hufftable on generated
# and real inputs; the command-line conventions and "-" streams of the
# table builder, the checker, the decoder and the sample maker.
#
#   TableToolsEndToEnd.sh BIN_DIR WORKDIR SAMPLES_DIR
#   BIN_DIR holds tq_table_check, tq_huff_decode, M31870265_Kodr,
#   tq_make_hufftable and tq_make_sample (with .exe on Windows)
#   TQ_RUN  command that runs the programs (for example "wine"); empty on the host

. "$(dirname "${BASH_SOURCE[0]}")/../support/EndToEnd.sh"
set -u

bin=$1
work=$2
samples=$3
exe=""
[ -e "$bin/tq_table_check.exe" ] && exe=.exe

enter_workdir "$work"

# run TOOL ARGS...: leaves out.txt and err.txt (carriage returns of a
# Windows text stream removed) and $rc.
run() {
    local tool=$1
    shift
    "${runner[@]}" "$bin/$tool$exe" "$@" >out.raw 2>err.raw </dev/null
    rc=$?
    tr -d '\r' <out.raw >out.txt
    tr -d '\r' <err.raw >err.txt
}

expect_rc() { [ "$rc" = "$1" ] || fail "exit status $rc, expected $1: $(cat out.txt err.txt)"; }
expect_line() { grep -qxF -- "$1" out.txt || fail "no line '$1' in: $(cat out.txt)"; }
expect_no() { grep -qF -- "$1" out.txt && fail "unexpected '$1' in: $(cat out.txt)"; }
expect_err() { grep -qF -- "$1" err.txt || fail "stderr lacks '$1': $(cat err.txt)"; }
# expect_refused MESSAGE [OUTPUT]: status 1, MESSAGE on stderr, no OUTPUT.
expect_refused() {
    expect_rc 1
    expect_err "$1"
    [ $# -lt 2 ] || [ ! -e "$2" ] || fail "OUTPUT was created"
}

# check NAME TABLE_TEXT STATUS LINE...: the checker on a fixture table.
check() {
    local name=$1 text=$2 status=$3
    shift 3
    begin "check: $name"
    printf "$text" >t.tbl
    run tq_table_check t.tbl
    expect_rc "$status"
    local line
    for line in "$@"; do
        expect_line "$line"
    done
    end
}

# [SECTION] tq_table_check, one fixture per finding.

check "a symbol outside 0 to 255 is skipped" '65 1 0\r\n300 1 1\r\n66 1 1\r\n' 0 \
    "t.tbl:2: warning: symbol 300 is outside 0 to 255: the encoder skips this line"
check "a line of two words gives no code" '65 1 0\r\n66 1\r\n67 1 1\r\n' 0 \
    "t.tbl:2: warning: 2 words, no code: the encoder gives symbol 66 no code, so it vanishes from the output"
check "a later line replaces an earlier one" '65 1 0\r\n66 1 1\r\n65 1 00\r\n' 0 \
    't.tbl:3: warning: symbol 65 again: this line replaces line 1 (code "0" becomes "00")' \
    "t.tbl: warning: the Kraft sum is 0.75, below 1: the code wastes bits (some code could be shorter)"
check "a misspelt code that still fits is packed as other bits" '65 1 0\r\n66 1 12\r\n' 0 \
    't.tbl:2: warning: the code "12" of symbol 66 has characters other than 0 and 1: the encoder packs it as "10"'
check "a misspelt code that does not fit garbles the output" '65 1 0\r\n66 1 01O1\r\n67 1 1\r\n' 1 \
    't.tbl:2: fault: the code "01O1" of symbol 66 has characters other than 0 and 1: the encoder folds them into a value wider than 4 bits and garbles the bits packed before it'
check "a code of more than 32 characters" "65 1 0\r\n66 1 1$(printf '1%.0s' $(seq 33))\r\n" 1 \
    "t.tbl:2: fault: the code of symbol 66 has 34 characters: the encoder keeps only its last 32 bits and packs bits that decode to nothing"
check "byte values without a code" '65 1 0\r\n66 1 1\r\n' 0 \
    "t.tbl: warning: 254 byte values have no code and vanish from the output where they occur: 0-64, 67-255"
check "a code that is a prefix of another" '65 1 0\r\n66 1 01\r\n67 1 1\r\n' 1 \
    't.tbl:1: fault: the code "0" of symbol 65 is a prefix of the code "01" of symbol 66 (line 2): not decodable' \
    "t.tbl: fault: the Kraft sum is 1.25, above 1: the codes cannot be told apart"
check "two symbols with the same code" '65 1 10\r\n66 1 10\r\n67 1 0\r\n' 1 \
    't.tbl:1: fault: symbols 65 and 66 (line 2) have the same code "10": not decodable'
check "a table without codes" '// nothing here\r\n/* 65 1 0\r\n*/\r\n' 1 \
    "t.tbl: fault: no byte value has a code: every byte vanishes from the output"
check "a line feed without carriage return" '65 1 0\n66 1 1\r\n' 1 \
    "t.tbl:1: warning: a line feed without a carriage return: the encoder reads no line break there, so the text up to the next CR LF is one line" \
    't.tbl:1: fault: the code "0\n66" of symbol 65 has characters other than 0 and 1: the encoder folds them into a value wider than 4 bits and garbles the bits packed before it'
check "a zero byte ends the text" '65 1 0\r\n66 1 1\0\r\n67 1 10\r\n' 0 \
    "t.tbl:2: warning: a zero byte: the encoder reads nothing after it"
check "a byte-order mark hides the first symbol" '\xef\xbb\xbf65 1 0\r\n66 1 1\r\n' 0 \
    't.tbl:1: warning: a UTF-8 byte-order mark before the symbol "65": the encoder reads it as symbol 0, not 65'
check "a symbol that is not a number reads as 0" 'A 1 0\r\n0x42 1 10\r\n60+6 1 11\r\n' 0 \
    't.tbl:1: warning: the symbol "A" is not a decimal number: the encoder reads it as symbol 0' \
    't.tbl:2: warning: the symbol "0x42" is not a decimal number: the encoder reads it as symbol 0' \
    't.tbl:2: warning: symbol 0 again: this line replaces line 1 (code "0" becomes "10")'
check "words after the code are ignored" '65 1 0 x\r\n66 1 1 y z\r\n' 0 \
    "t.tbl:1: warning: 4 words: the encoder reads the symbol, the probability and the code, and ignores the other 1" \
    "t.tbl:2: warning: 5 words: the encoder reads the symbol, the probability and the code, and ignores the other 2"
check "a complete table is summarised" '65 1/2 0\r\n66 1/4 10\r\n67 1/4 11\r\n' 0 \
    "summary: 3 symbols coded, codes of 1 to 2 bits, Kraft sum 1 (complete)" \
    "    1        1  ####################" \
    "    2        2  ########################################"

begin "check --quiet prints the faults only"
printf '65 1 0\r\n66 1 01\r\n67 1 1\r\n300 1 1\r\n' >t.tbl
run tq_table_check t.tbl --quiet
expect_rc 1
[ "$(grep -c ': fault: ' out.txt)" = "$(wc -l <out.txt)" ] || fail "not only faults: $(cat out.txt)"
printf '65 1 0\r\n66 1 1\r\n' >t.tbl
run tq_table_check --quiet t.tbl
expect_rc 0
[ -s out.txt ] && fail "a table without faults printed: $(cat out.txt)"
end

begin "check with INPUT: lost bytes, output size, ratio line, entropy"
printf '65 1/2 0\r\n66 1/4 10\r\n67 1/4 11\r\n' >abc.tbl
printf 'ABCAD' >abcad.bin
run tq_table_check abc.tbl abcad.bin
expect_rc 1
expect_line "abcad.bin: fault: 1 byte value without a code occurs in the input: 68; they are 1 of 5 bytes (20.00%), which the output loses"
expect_line "abcad.bin: 5 bytes pack into 6 bits, an output of 1 bytes"
ratio=$(grep '^M31870265:Compression_Ratio' out.txt)
run M31870265_Kodr abc.tbl abcad.bin abcad.huf
[ "$ratio" = "$(cat out.txt)" ] || fail "ratio line '$ratio', the encoder printed '$(cat out.txt)'"
printf 'ABCA' >abca.bin
run tq_table_check abc.tbl abca.bin
expect_rc 0
expect_line "abca.bin: entropy 1.5000 bits per byte; the table's mean code length 1.5000 bits per byte (0.00% above)"
# Codes that cannot be told apart can be shorter than the entropy.
printf '65 1 0\r\n66 1 1\r\n67 1 0\r\n' >short.tbl
printf 'ABC' >abc.bin
run tq_table_check short.tbl abc.bin
expect_line "abc.bin: entropy 1.5850 bits per byte; the table's mean code length 1.0000 bits per byte (36.91% below)"
# INPUT as standard input.
"${runner[@]}" "$bin/tq_table_check$exe" abc.tbl - <abca.bin >out.raw 2>err.raw
rc=$?
tr -d '\r' <out.raw >out.txt
expect_rc 0
expect_line "standard input: 4 bytes pack into 6 bits, an output of 1 bytes"
end

begin "check: usage and unreadable files give status 2, with the reason"
run tq_table_check
expect_rc 2
run tq_table_check no-such.tbl
expect_rc 2
expect_err "tq_table_check: cannot read the table 'no-such.tbl': No such file or directory"
run tq_table_check abc.tbl no-such.bin
expect_rc 2
expect_err "tq_table_check: cannot read the input 'no-such.bin': No such file or directory"
[ -s out.txt ] && fail "a report before the missing INPUT was found: $(cat out.txt)"
mkdir -p folder.tbl
run tq_table_check folder.tbl
expect_rc 2
expect_err "cannot read the table 'folder.tbl': "
run tq_table_check - abca.bin
expect_rc 2
expect_err "cannot be standard input"
# Permissions bind everyone but root.
if [ "$(id -u)" != 0 ] && [ -z "${TQ_RUN:-}" ]; then
    cp abc.tbl locked.tbl && chmod 000 locked.tbl
    run tq_table_check locked.tbl
    expect_err "tq_table_check: cannot read the table 'locked.tbl': Permission denied"
    run tq_huff_decode locked.tbl abca.bin x.out
    expect_err "tq_huff_decode: cannot read the table 'locked.tbl': Permission denied"
    chmod 600 locked.tbl
fi
end

conventions "$bin/tq_table_check$exe" abc.tbl abca.bin extra
conventions "$bin/tq_make_hufftable$exe" abca.bin x.tbl extra
conventions "$bin/tq_huff_decode$exe" abc.tbl abca.huf x.out extra
conventions "$bin/tq_make_sample$exe" bmp x.bin 1 1 1 extra

if [ -z "${TQ_RUN:-}" ] && [ -e /dev/full ]; then
    begin "a report or help that does not reach standard output is a failure"
    for words in "tq_table_check abc.tbl abca.bin" "tq_table_check --help" \
        "tq_huff_decode --version" "tq_make_hufftable --help"; do
        # shellcheck disable=SC2086
        "$bin/"$words >/dev/full 2>err.txt </dev/null
        rc=$?
        [ "$rc" = 1 ] || fail "$words into a full device: exit status $rc"
        grep -qF "cannot write standard output: No space left on device" err.txt ||
            fail "$words: $(cat err.txt)"
    done
    end
fi

if [ -z "${TQ_RUN:-}" ] && command -v timeout >/dev/null; then
    # The loaders take regular files only; asking the system why must not
    # open a named pipe, which waits for a writer that never comes (the
    # bound turns a hang into a failed case).
    begin "a named pipe as TABLE or ENCODED is refused at once"
    mkfifo lonely.pipe
    for words in "tq_huff_decode lonely.pipe abca.huf x.out" \
        "tq_huff_decode abc.tbl lonely.pipe x.out" "tq_table_check lonely.pipe"; do
        # shellcheck disable=SC2086
        timeout 60 "$bin/"$words >out.txt 2>err.txt </dev/null
        rc=$?
        [ "$rc" = 124 ] && fail "$words: waits on the pipe"
        [ "$rc" = 1 ] || [ "$rc" = 2 ] || fail "$words: exit status $rc"
        expect_err "'lonely.pipe': not a regular file"
    done
    rm -f lonely.pipe
    end
fi

begin "options stand before or after the operands, in either form"
run tq_table_check abc.tbl -q
expect_rc 0
[ -s out.txt ] && fail "-q after TABLE is not quiet: $(cat out.txt)"
run tq_table_check --quiet abc.tbl abcad.bin
expect_rc 1
run M31870265_Kodr abc.tbl abca.bin abca.huf
run tq_huff_decode abc.tbl abca.huf -n 4 opt.out
expect_rc 0
cmp -s opt.out abca.bin || fail "-n 4 after the operands"
run tq_huff_decode --count=4 abc.tbl abca.huf opt2.out
expect_rc 0
cmp -s opt2.out abca.bin || fail "--count=4 before the operands"
run tq_huff_decode abc.tbl abca.huf -o opt3.out -n4
expect_rc 0
cmp -s opt3.out abca.bin || fail "-o OUTPUT"
run tq_huff_decode abc.tbl abca.huf opt4.out -o opt5.out -n4
expect_rc 2
expect_err "give OUTPUT once, as an operand or by --output"
run tq_make_hufftable --output=opt.tbl abca.bin
expect_rc 0
run tq_make_hufftable abca.bin
expect_rc 2
expect_err "tq_make_hufftable: missing operand after 'abca.bin' (TABLE)"
end

begin "'-' streams: the builder's input and table, the decoder's ENCODED and OUTPUT"
"${runner[@]}" "$bin/tq_make_hufftable$exe" - - <abca.bin >stream.tbl 2>err.txt ||
    fail "builder from and to the standard streams: $(cat err.txt)"
run tq_make_hufftable abca.bin file.tbl
# The same table but for the name in its comment.
[ "$(tail -n +2 stream.tbl)" = "$(tail -n +2 file.tbl)" ] || fail "stream table: $(cat stream.tbl)"
head -1 stream.tbl | grep -q 'Huffman code for standard input, 4 bytes' || fail "$(head -1 stream.tbl)"
"${runner[@]}" "$bin/tq_huff_decode$exe" abc.tbl - - --count 4 <abca.huf >stream.out 2>err.txt ||
    fail "decoder from and to the standard streams: $(cat err.txt)"
cmp -s stream.out abca.bin || fail "stream output: $(od -c stream.out)"
[ -e ./- ] && fail "a file named '-' was created"
"${runner[@]}" "$bin/tq_make_sample$exe" bmp - 4 3 1 >stream.bmp 2>err.txt || fail "sample to stdout"
run tq_make_sample bmp file.bmp 4 3 1
cmp -s stream.bmp file.bmp || fail "the sample on stdout differs"
end

if [ -z "${TQ_RUN:-}" ] && command -v script >/dev/null; then
    begin "binary data is not written to a terminal unless forced"
    on_terminal "$bin/tq_huff_decode" abc.tbl abca.huf - --count 4
    [ "$rc" = 1 ] || fail "to a terminal: exit status $rc"
    grep -q 'refusing to write binary data to a terminal' term.txt || fail "$(cat term.txt)"
    grep -q ABCA term.txt && fail "the bytes reached the terminal"
    on_terminal "$bin/tq_huff_decode" abc.tbl abca.huf - --count 4 -f
    [ "$rc" = 0 ] || fail "forced: exit status $rc"
    grep -q ABCA term.txt || fail "forced, nothing written: $(cat term.txt)"
    on_terminal "$bin/tq_make_sample" random - 16 1
    [ "$rc" = 1 ] || fail "a sample to a terminal: exit status $rc"
    # A table is text: it may go to a terminal.
    on_terminal "$bin/tq_make_hufftable" abca.bin -
    [ "$rc" = 0 ] && grep -q '^65 ' term.txt || fail "a table to a terminal: $(cat term.txt)"
    end

    begin "progress only on a terminal"
    head -c 50000000 /dev/zero >big.bin
    # Off a terminal nothing but the result, however long the run.
    "$bin/tq_make_hufftable" big.bin big.tbl 2>err.txt
    [ -s err.txt ] && fail "progress without a terminal: $(od -c err.txt | head -3)"
    end
fi

# [SECTION] tq_huff_decode round trips.

# round_trip NAME INPUT [TABLE]: the table from tq_make_hufftable unless
# given, then encode and decode with and without --count.
round_trip() {
    local name=$1 input=$2 table=${3:-}
    begin "round trip: $name"
    if [ -z "$table" ]; then
        table=$name.tbl
        run tq_make_hufftable "$input" "$table"
        expect_rc 0
    fi
    run tq_table_check "$table" "$input" --quiet
    expect_rc 0
    run M31870265_Kodr "$table" "$input" "$name.huf"
    expect_rc 0
    local size
    size=$(wc -c <"$input")
    run tq_huff_decode "$table" "$name.huf" "$name.out" --count "$size"
    expect_rc 0
    cmp -s "$input" "$name.out" || fail "--count $size does not give the input back"
    run tq_huff_decode "$table" "$name.huf" "$name.any"
    if [ "$rc" = 0 ]; then
        cmp -s "$input" "$name.any" || fail "without --count, a plain end decodes differently"
    else
        # An ambiguous end fails and writes nothing; the longest reading adds
        # only zero codes from the padding.
        expect_rc 1
        expect_err "ambiguous end: '$name.huf' ends in"
        [ -e "$name.any" ] && fail "an ambiguous end was written"
        run tq_huff_decode "$table" "$name.huf" "$name.any" --longest
        expect_rc 0
        expect_err "longest reading"
        cmp -s "$input" "$name.any" || { cmp "$input" "$name.any" 2>&1 | grep -q EOF &&
            grep -q "input may have had" err.txt; } || fail "--longest: $(cat err.txt)"
    fi
    end
}

cp "$samples/sample.bmp" "$samples/sample.tbl" .
round_trip sample sample.bmp sample.tbl
for kind in text code random; do
    run tq_make_sample "$kind" "$kind.bin" 200000 7
    round_trip "$kind" "$kind.bin"
done
run tq_make_sample bmp bmp.bin 300 200 3
round_trip bmp bmp.bin
printf 'A' >one.bin
round_trip "one byte" one.bin
: >empty.bin
round_trip "empty input" empty.bin abc.tbl
# Real files: text that ships with every Debian system, and this machine's
# own programs.
if compgen -G '/usr/share/common-licenses/*' >/dev/null; then
    cat /usr/share/common-licenses/* | head -c 400000 >licenses.bin
    round_trip licenses licenses.bin
fi
cp "$bin/M31870265_Kodr$exe" program.bin
round_trip program program.bin

# [SECTION] tq_huff_decode faults: no OUTPUT left behind.

begin "decode refuses a table that is not prefix-free"
printf '65 1 0\r\n66 1 01\r\n67 1 1\r\n' >bad.tbl
run tq_huff_decode bad.tbl abcad.huf never.out
expect_refused "the code 0 of byte 65 is a prefix of the code 01 of byte 66" never.out
end

begin "decode: bits that match no code name their offset and keep OUTPUT"
printf '65 1 00\r\n66 1 01\r\n67 1 10\r\n' >partial.tbl
printf '\x1c' >partial.huf # 00 01 then 11, which is no code
printf 'old' >kept.out
run tq_huff_decode partial.tbl partial.huf kept.out
expect_refused "the bits match no code of the table at bit offset 4"
[ "$(cat kept.out)" = old ] || fail "OUTPUT was changed"
end

begin "decode: a stream that ends inside a code with --count"
printf '65 1 000\r\n66 1 001\r\n67 1 01\r\n68 1 1\r\n' >deep.tbl
printf '\0' >deep.huf
run tq_huff_decode deep.tbl deep.huf deep.out --count 3
expect_refused "ends inside a code that starts at bit offset 6" deep.out
end

begin "decode: --count larger or smaller than the stream"
run M31870265_Kodr abc.tbl abca.bin abca.huf
run tq_huff_decode abc.tbl abca.huf x.out --count 9
expect_refused "--count asks for 9" x.out
head -c 3000 /dev/zero | tr '\0' A >many.bin
run M31870265_Kodr abc.tbl many.bin many.huf
run tq_huff_decode abc.tbl many.huf x.out --count 100
expect_refused "more than the 8 padding bits follow" x.out
end

begin "decode: an ambiguous end fails and writes nothing, --count settles it"
run M31870265_Kodr abc.tbl abca.bin abca.huf
printf 'old' >abca.any
run tq_huff_decode abc.tbl abca.huf abca.any
expect_rc 1
expect_err "tq_huff_decode: ambiguous end: 'abca.huf' ends in 3 zero bits that are padding or up to 2 codes \"0\" of byte 65: the input may have had 3 to 5 bytes; --count with the input's size settles it; 'abca.any' is not written (--longest writes the longest reading)"
[ "$(cat abca.any)" = old ] || fail "OUTPUT was changed"
run tq_huff_decode abc.tbl abca.huf abca.any --longest
expect_rc 0
[ "$(cat abca.any)" = ABCAA ] || fail "the longest reading: $(cat abca.any)"
run tq_huff_decode abc.tbl abca.huf abca.out --count 4
expect_rc 0
cmp -s abca.out abca.bin || fail "--count 4 does not give ABCA"
# One code's worth of zero bits: "up to 1 code".
printf '65 1 00\r\n66 1 01\r\n67 1 1\r\n' >zz.tbl
printf 'CCCC' >cccc.bin
run M31870265_Kodr zz.tbl cccc.bin cccc.huf
run tq_huff_decode zz.tbl cccc.huf - 
expect_rc 1
expect_err "ends in 4 zero bits that are padding or up to 1 code \"00\" of byte 65"
expect_err "standard output is not written"
[ -s out.txt ] && fail "bytes on standard output: $(od -c out.txt)"
end

begin "decode in place: OUTPUT may be ENCODED"
cp abca.huf inplace.huf
run tq_huff_decode abc.tbl inplace.huf inplace.huf --count 4
expect_rc 0
cmp -s inplace.huf abca.bin || fail "in place: $(od -c inplace.huf)"
end

begin "decode: usage gives status 2, unreadable files 1 with the reason"
run tq_huff_decode abc.tbl abca.huf
expect_rc 2
expect_err "tq_huff_decode: missing operand after 'abca.huf'"
run tq_huff_decode abc.tbl abca.huf x.out --count -1
expect_rc 2
expect_err "--count takes a byte count, 0 to 2147483647, not '-1'"
run tq_huff_decode no-such.tbl abca.huf x.out
expect_rc 1
expect_err "tq_huff_decode: cannot read the table 'no-such.tbl': No such file or directory"
run tq_huff_decode abc.tbl no-such.huf x.out
expect_rc 1
expect_err "tq_huff_decode: cannot read 'no-such.huf': No such file or directory"
run tq_huff_decode abc.tbl . x.out
expect_rc 1
expect_err "tq_huff_decode: cannot read '.': "
[ -e x.out ] && fail "OUTPUT was created"
run tq_make_hufftable no-such.bin x.tbl
expect_rc 1
expect_err "tq_make_hufftable: cannot open 'no-such.bin': No such file or directory"
run tq_make_sample text x.bin 10x
expect_rc 2
expect_err "tq_make_sample: SIZE must be an integer in 0..2147483647, got '10x'"
expect_err "Try 'tq_make_sample --help' for more information."
run tq_make_sample text no/such/dir.bin 10
expect_rc 1
expect_err "tq_make_sample: cannot create 'no/such/dir.bin': No such file or directory"
end

finish
