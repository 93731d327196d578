#!/usr/bin/env bash
# End-to-end runs of the built encoder on fixtures of our own: stdout bytes,
# exit status and output bytes.
#
#   EncoderEndToEnd.sh EXE WORKDIR [SAMPLES_DIR]
#   TQ_RUN  command that runs EXE (for example "wine"); empty on the host
#   TQ_EOL  "crlf" (the host) or "crcrlf" (a Windows text-mode console)
set -u

exe=$1
work=$2
samples=${3:-}
read -r -a runner <<<"${TQ_RUN:-}"
eol=$'\r\n'
[ "${TQ_EOL:-crlf}" = crcrlf ] && eol=$'\r\r\n'
host_only=1
[ -n "${TQ_RUN:-}" ] && host_only=0

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 2
# Notices of these runs stay away from any debug viewer the user has open.
export TQ_WIN32_DIR="$work/win32"
mkdir -m 700 "$TQ_WIN32_DIR"

passed=0
failed=0
fail() {
    echo "FAIL [$case_name] $*"
    failed=$((failed + 1))
    case_ok=0
}

# encode ARGS...: runs the encoder; leaves stdout.bin, stderr.bin and $rc.
encode() {
    "${runner[@]}" "$exe" "$@" >stdout.bin 2>stderr.bin </dev/null
    rc=$?
}

begin() {
    case_name=$1
    case_ok=1
}

end() {
    [ "$case_ok" = 1 ] && passed=$((passed + 1))
}

expect_rc() { [ "$rc" = "$1" ] || fail "exit status $rc, expected $1"; }

# expect_file FILE PRINTF_FORMAT [ARGS]: FILE holds exactly these bytes.
expect_file() {
    local file=$1
    shift
    # shellcheck disable=SC2059
    printf "$@" >expected.bin
    if [ ! -e "$file" ]; then
        fail "$file missing"
    elif ! cmp -s "$file" expected.bin; then
        fail "$file is $(od -An -tx1 -v "$file" | head -c 120), expected $(od -An -tx1 -v expected.bin | head -c 120)"
    fi
}

expect_stdout() { expect_file stdout.bin '%s' "$1"; }
expect_ratio() { expect_stdout "M31870265:Compression_Ratio: $1 %${eol}"; }
expect_absent() { [ ! -e "$1" ] || fail "$1 was created"; }

# Table lines are CR LF terminated: symbol, probability, bit string.
printf '65 0.5 0\r\n66 1/4 10\r\n67 1/4 11\r\n' >abc.tbl

begin "usage with two arguments"
encode abc.tbl only-two
expect_rc 255
expect_stdout "M31870265_Kodr.exe [huffmanTableFile] [inputFile] [outputFile]${eol}EX:M31870265_Kodr.exe M31870265_HuffT.txt test1.bmp image1_ M31870265.huf${eol}"
expect_absent only-two
end

begin "usage without arguments"
encode
expect_rc 255
[ "$(wc -l <stdout.bin)" = 2 ] || fail "expected the two usage lines"
end

begin "four codes into one byte"
printf 'ABCA' >abca.bin
encode abc.tbl abca.bin abca.huf
expect_rc 0
expect_ratio 400.000000
expect_file abca.huf '\x58'
[ -s stderr.bin ] && fail "stderr is not empty"
end

begin "further arguments are ignored"
encode abc.tbl abca.bin extra.huf more words
expect_rc 0
expect_ratio 400.000000
expect_file extra.huf '\x58'
expect_absent more
end

begin "1000 bytes into 600"
printf '65 1 00000\r\n66 1 1111\r\n' >ab.tbl
{ head -c 792 /dev/zero | tr '\0' A; head -c 208 /dev/zero | tr '\0' B; } >thousand.bin
encode ab.tbl thousand.bin thousand.huf
expect_rc 0
expect_ratio 166.666672
{ head -c 495 /dev/zero; head -c 104 /dev/zero | tr '\0' '\377'; head -c 1 /dev/zero; } >want.bin
cmp -s thousand.huf want.bin || fail "wrong bytes for 4792 bits"
end

begin "7 bytes into 8"
: >bytes.tbl
for c in a b c d e f g; do
    v=$(printf '%d' "'$c")
    bits=""
    for ((i = 7; i >= 0; i--)); do bits+=$(((v >> i) & 1)); done
    printf '%d 1/7 %s\r\n' "$v" "$bits" >>bytes.tbl
done
printf 'abcdefg' >seven.bin
encode bytes.tbl seven.bin seven.huf
expect_rc 0
expect_ratio 87.500000
expect_file seven.huf 'abcdefg\0'
end

begin "missing input"
encode abc.tbl no-such-input.bin never.huf
expect_rc 255
expect_stdout "inputFile not found!${eol}"
expect_absent never.huf
end

begin "missing table: every byte has no code"
encode no-such-table.tbl abca.bin notable.huf
expect_rc 0
expect_ratio 400.000000
expect_file notable.huf '\0'
end

begin "empty input"
: >empty.bin
encode abc.tbl empty.bin empty.huf
expect_rc 0
expect_ratio 0.000000
expect_file empty.huf '\0'
end

begin "in place: the input is replaced by its encoded form"
printf 'BBBAC' >inplace.bin
encode abc.tbl inplace.bin inplace.bin
expect_rc 0
expect_ratio 250.000000
expect_file inplace.bin '\xa9\x80'
end

begin "output in a missing directory"
encode abc.tbl abca.bin no-such-dir/out.huf
expect_rc 1
[ -s stdout.bin ] && fail "stdout is not empty"
grep -q 'no-such-dir/out.huf' stderr.bin || fail "stderr does not name the output: $(cat stderr.bin)"
[ "$(wc -l <stderr.bin)" = 1 ] || fail "expected one line on stderr"
expect_absent no-such-dir
end

begin "output that is a directory"
mkdir -p adir
encode abc.tbl abca.bin adir
expect_rc 1
[ -s stdout.bin ] && fail "stdout is not empty"
[ -d adir ] || fail "the directory was replaced"
end

begin "failed in-place run keeps the input"
if [ "$host_only" = 1 ]; then
    printf 'ABCA' >kept.bin
    # More than 2 GiB of output cannot be written: the codes make 64 KiB
    # per input byte.
    printf '65 1 %s\r\n' "$(head -c 65536 /dev/zero | tr '\0' 1)" >huge.tbl
    head -c 300000 /dev/zero | tr "\\0" A >kept.bin
    cp kept.bin kept.orig
    encode huge.tbl kept.bin kept.bin
    expect_rc 1
    cmp -s kept.bin kept.orig || fail "the input was changed"
fi
end

if [ "$host_only" = 1 ] && [ -e /dev/full ]; then
    begin "output to a full device"
    encode abc.tbl abca.bin /dev/full
    expect_rc 1
    [ -s stdout.bin ] && fail "stdout is not empty"
    grep -q '/dev/full' stderr.bin || fail "stderr does not name the output"
    end
fi

if [ -n "$samples" ] && [ -f "$samples/sample.tbl" ]; then
    begin "the shipped sample"
    cp "$samples/sample.tbl" "$samples/sample.bmp" .
    encode sample.tbl sample.bmp sample.huf
    expect_rc 0
    # The length follows from the table alone: 1 + floor(bits / 8).
    want=$(od -An -tu1 -v sample.bmp | awk '
        FNR == NR { if ($1 ~ /^[0-9]+$/) len[$1] = length($3); next }
        { for (i = 1; i <= NF; i++) bits += len[$i] }
        END { printf "%d", 1 + int(bits / 8) }' <(tr -d '\r' <sample.tbl) -)
    have=$(wc -c <sample.huf)
    [ "$have" = "$want" ] || fail "output has $have bytes, the table gives $want"
    grep -qE "^M31870265:Compression_Ratio: [0-9]+\.[0-9]{6} %" stdout.bin || fail "no ratio line"
    end
fi

echo "${passed} passed, ${failed} failed"
[ "$failed" = 0 ]
