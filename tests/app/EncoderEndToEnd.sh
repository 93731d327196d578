#!/usr/bin/env bash
# End-to-end runs of the built encoder on fixtures of our own: stdout bytes,
# exit status and output bytes.
#
#   EncoderEndToEnd.sh EXE WORKDIR [SAMPLES_DIR]
#   TQ_RUN  command that runs EXE (for example "wine"); empty on the host
#   TQ_EOL  "crlf" (the host) or "crcrlf" (a Windows text-mode console)
#   TQ_HOST 1 when TQ_RUN still runs EXE on this host (valgrind), so that
#           the cases needing host devices, pipes and limits run too

. "$(dirname "${BASH_SOURCE[0]}")/../support/EndToEnd.sh"
set -u

exe=$1
work=$2
samples=${3:-}
eol=$'\r\n'
[ "${TQ_EOL:-crlf}" = crcrlf ] && eol=$'\r\r\n'
host_only=1
[ -n "${TQ_RUN:-}" ] && host_only=0
[ "${TQ_HOST:-}" = 1 ] && host_only=1
# A regression on a pipe or an endless device would block: bounded, it
# fails its case instead of hanging the run.
guard=()
command -v timeout >/dev/null && guard=(timeout 600)

enter_workdir "$work"

# encode ARGS...: runs the encoder; leaves stdout.bin, stderr.bin and $rc.
encode() {
    "${guard[@]}" "${runner[@]}" "$exe" "$@" >stdout.bin 2>stderr.bin </dev/null
    rc=$?
}

# encode_limited BLOCKS ARGS...: the same with the file-size limit (ulimit -f)
# at BLOCKS of 1024 bytes.
encode_limited() {
    local blocks=$1
    shift
    (ulimit -f "$blocks" && exec "${guard[@]}" "${runner[@]}" "$exe" "$@") \
        >stdout.bin 2>stderr.bin </dev/null
    rc=$?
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

# A failed write names the output in one line on stderr, prints nothing on
# stdout and leaves no temporary file behind.
expect_write_failure() {
    expect_rc 1
    [ -s stdout.bin ] && fail "stdout is not empty"
    grep -qF -- "$1" stderr.bin || fail "stderr does not name $1: $(cat stderr.bin)"
    [ "$(wc -l <stderr.bin)" = 1 ] || fail "expected one line on stderr: $(cat stderr.bin)"
    local temp
    temp=$(find . -name '.*.tmp' | head -n 1)
    [ -z "$temp" ] || fail "temporary file $temp left behind"
}

# An input that cannot be opened: the notice, status -1 and no output.
expect_not_found() {
    expect_rc 255
    expect_stdout "inputFile not found!${eol}"
    expect_absent "$1"
}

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

# expect_warning TEXT...: stderr is one line holding every TEXT.
expect_warning() {
    [ "$(wc -l <stderr.bin)" = 1 ] || fail "expected one line on stderr: $(cat stderr.bin)"
    local text
    for text in "$@"; do
        grep -qF -- "$text" stderr.bin || fail "stderr lacks '$text': $(cat stderr.bin)"
    done
}

begin "missing table: every byte has no code"
encode no-such-table.tbl abca.bin notable.huf
expect_rc 0
expect_ratio 400.000000
expect_file notable.huf '\0'
expect_warning "warning: cannot open the table 'no-such-table.tbl': " "every input byte is left out"
grep -qF "': ;" stderr.bin && fail "no reason given: $(cat stderr.bin)"
end

if [ "$host_only" = 1 ]; then
    # The warning is the only line on stderr of a run that succeeds: a pipe
    # on stderr whose reader has gone must not end that run (SIGPIPE).
    begin "a warning into a pipe without a reader changes nothing"
    mkfifo no-reader
    exec {reader}<>no-reader # lets the writer's open return at once
    exec {writer}>no-reader
    exec {reader}<&-
    "${guard[@]}" "${runner[@]}" "$exe" no-such-table.tbl abca.bin no-reader.huf \
        >stdout.bin 2>&"$writer" </dev/null
    rc=$?
    exec {writer}>&-
    expect_rc 0
    expect_ratio 400.000000
    expect_file no-reader.huf '\0'
    end
fi

# Tables that leave bytes without a code: the output, ratio and status stay
# what they always were; one warning line on stderr says what was lost.
begin "a table saved with LF line ends gives no codes"
printf '// codes for A, B and C\n65 0.5 0\n66 1/4 10\n67 1/4 11\n' >lf.tbl
encode lf.tbl abca.bin lf.huf
expect_rc 0
expect_ratio 400.000000
expect_file lf.huf '\0'
expect_warning "warning: the table 'lf.tbl' gave no codes" "CR LF"
end

begin "the input named as the table gives no codes"
encode abca.bin abc.tbl swapped.huf
expect_rc 0
expect_ratio 3200.000000
expect_file swapped.huf '\0'
expect_warning "warning: the table 'abca.bin' gave no codes; every input byte is left out"
grep -qF "CR LF" stderr.bin && fail "a CR LF hint without any LF: $(cat stderr.bin)"
end

begin "LF line ends that leave one code: the hint"
printf '65 0.5 0\n66 1/4 10\n67 1/4 11\n' >lf-one.tbl
encode lf-one.tbl abca.bin lf-one.huf
expect_rc 0
expect_warning "warning: the table 'lf-one.tbl' gave codes for 1 byte values only" "CR LF"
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

begin "names beyond ASCII"
# Bytes of UTF-8 here; a Windows build sees them in its ANSI code page.
cp abc.tbl 'tàble.tbl'
printf 'ABCA' >'café.bin'
encode 'tàble.tbl' 'café.bin' 'naïve.huf'
expect_rc 0
expect_ratio 400.000000
expect_file 'naïve.huf' '\x58'
encode 'tàble.tbl' 'café.bin' 'naïve.huf'
expect_rc 0
expect_file 'naïve.huf' '\x58'
[ -z "$(ls -A | grep -F '.tmp')" ] || fail "left behind: $(ls -A | grep -F '.tmp')"
end

begin "output to the null device"
if [ "$host_only" = 1 ]; then null=/dev/null; else null=NUL; fi
encode abc.tbl abca.bin "$null"
expect_rc 0
expect_ratio 400.000000
[ "$host_only" = 0 ] || [ -c /dev/null ] || fail "/dev/null was replaced"
end

begin "output in a missing directory"
encode abc.tbl abca.bin no-such-dir/out.huf
expect_write_failure no-such-dir/out.huf
expect_absent no-such-dir
end

begin "output that is a directory"
mkdir -p adir
encode abc.tbl abca.bin adir
expect_write_failure adir
[ -d adir ] || fail "the directory was replaced"
end

begin "output below a regular file"
encode abc.tbl abca.bin abca.bin/out.huf
expect_write_failure abca.bin/out.huf
expect_file abca.bin 'ABCA'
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
    expect_write_failure kept.bin
    cmp -s kept.bin kept.orig || fail "the input was changed"
fi
end

if [ "$host_only" = 1 ] && [ -e /dev/full ]; then
    begin "output to a full device"
    encode abc.tbl abca.bin /dev/full
    expect_write_failure /dev/full
    end
fi

if [ "$host_only" = 1 ]; then
    begin "output to /dev/stdout in a pipe is written straight into it"
    "${runner[@]}" "$exe" abc.tbl abca.bin /dev/stdout 2>stderr.bin </dev/null | cat >piped.bin
    expect_file piped.bin '\x58M31870265:Compression_Ratio: 400.000000 %%\r\n'
    end
fi

if [ "$host_only" = 1 ]; then
    begin "in place past the file-size limit: the write fails, the input stays"
    # 8000 bytes of C pack into 2001 bytes, beyond a limit of 1024 bytes.
    head -c 8000 /dev/zero | tr '\0' C >limited.bin
    cp limited.bin limited.orig
    encode_limited 1 abc.tbl limited.bin limited.bin
    expect_write_failure limited.bin
    grep -q 'File too large' stderr.bin || fail "stderr does not give the reason: $(cat stderr.bin)"
    cmp -s limited.bin limited.orig || fail "the input was changed"
    end
fi

# Permission bits do not stop root, who runs CI: only for other users.
if [ "$host_only" = 1 ] && [ "$(id -u)" != 0 ]; then
    begin "read-only output keeps its old bytes"
    printf 'old' >readonly.huf
    chmod 444 readonly.huf
    encode abc.tbl abca.bin readonly.huf
    expect_write_failure readonly.huf
    expect_file readonly.huf 'old'
    end
fi

# Inputs that are not regular files of a known size cannot be opened: a pipe
# would block, /dev/zero never ends, /dev/null and pseudo-files report 0
# bytes whatever they hold.
begin "input that is a directory"
encode abc.tbl adir dir-input.huf
expect_not_found dir-input.huf
end

if [ "$host_only" = 1 ]; then
    mkfifo pipe
    inputs=(pipe /dev/null /dev/zero)
    [ -e /proc/self/status ] && inputs+=(/proc/self/status)
    for input in "${inputs[@]}"; do
        begin "input $input is refused"
        encode abc.tbl "$input" device-input.huf
        expect_not_found device-input.huf
        end
    done

    begin "input of 2 GiB is refused"
    truncate -s 2G two-gib.bin
    encode abc.tbl two-gib.bin two-gib.huf
    expect_not_found two-gib.huf
    rm -f two-gib.bin
    end
fi

tables=(adir)
[ "$host_only" = 1 ] && tables+=(pipe /dev/null /dev/zero)
for table in "${tables[@]}"; do
    begin "table $table is a missing table"
    encode "$table" abca.bin odd-table.huf
    expect_rc 0
    expect_ratio 400.000000
    expect_file odd-table.huf '\0'
    expect_warning "warning: cannot open the table '$table': "
    end
done

begin "table with a zero byte: the text ends there"
printf '65 1 0\r\n66 1 10\0 67 1 11\r\n67 1 11\r\n' >zero.tbl
encode zero.tbl abca.bin zero.huf
expect_rc 0
expect_ratio 400.000000
expect_file zero.huf '\x40' # 0 10 0: C has no code
end

begin "table with one line of 10 MB"
{
    printf '66 1 10\r\n65 1 '
    head -c 10000000 /dev/zero | tr '\0' 1
} >long-line.tbl
printf 'AB' >ab.bin
encode long-line.tbl ab.bin long-line.huf
expect_rc 0
expect_ratio 0.000160
{
    head -c 1250000 /dev/zero | tr '\0' '\377'
    printf '\x80'
} >want.bin
cmp -s long-line.huf want.bin || fail "wrong bytes for 10000002 bits"
end

begin "table of 100 000 lines: the last line for a symbol wins"
awk 'BEGIN {
    for (i = 0; i < 100000; i++) {
        s = i % 256
        bits = "0"
        if (i >= 100000 - 256) {
            bits = ""
            for (k = 7; k >= 0; k--) bits = bits (int(s / 2 ^ k) % 2)
        }
        printf "%d 1/256 %s\r\n", s, bits
    }
}' >many.tbl
encode many.tbl seven.bin many.huf
expect_rc 0
expect_ratio 87.500000
expect_file many.huf 'abcdefg\0' # every byte its own 8-bit code
end

begin "bit strings of 33 and more characters"
# Only the last 32 bits stay as the code, and each step shifts by the bits
# still to come modulo 32: A packs as 1, 31 zeros, 1; C as 100 zero bits.
{
    printf '65 1 %s1\r\n' "$(head -c 32 /dev/zero | tr '\0' 0)"
    printf '66 1 %s\r\n' "$(head -c 64 /dev/zero | tr '\0' 1)"
    printf '67 1 1%s\r\n' "$(head -c 99 /dev/zero | tr '\0' 0)"
} >long-codes.tbl
printf 'ABC' >abc.bin
encode long-codes.tbl abc.bin long-codes.huf
expect_rc 0
expect_ratio 12.000000
expect_file long-codes.huf '\x80\0\0\0\377\377\377\377\377\377\377\377\x80\0\0\0\0\0\0\0\0\0\0\0\0'
end

begin "symbols outside 0 to 255 are skipped, never wrapped into the table"
# 256, 65536 and -1 would land on 0 and 255, 2^32 + 65 on A; the last line
# wraps in 32-bit arithmetic to B.
printf '256 1 1\r\n-1 1 1\r\n65536 1 1\r\n4294967361 1 1\r\n65536*65536+66 1 10\r\n' >range.tbl
printf '\0\377AB' >range.bin
encode range.tbl range.bin range.huf
expect_rc 0
expect_ratio 400.000000
expect_file range.huf '\x80'
end

begin "long operator chains"
{
    # 66 ones added up, then a symbol of 1 MB: 65 and half a million +0.
    printf '1%s 1 10\r\n' "$(printf '+1%.0s' $(seq 65))"
    printf '65'
    head -c 500000 /dev/zero | sed 's/\x0/+0/g'
    printf ' 1/2%s 0\r\n' "$(head -c 100000 /dev/zero | tr '\0' '*' | sed 's/\*/*1/g')"
} >chains.tbl
encode chains.tbl ab.bin chains.huf
expect_rc 0
expect_ratio 200.000000
expect_file chains.huf '\x40'
end

begin "the most negative integer divided by -1 does not trap"
# INT_MIN / -1 wraps to INT_MIN; the -1 read again as "- 1" gives INT_MAX.
printf -- '-2147483648/-1 1 0\r\n-2147483648/-1-2147483582 -2147483648/-1 1\r\n' >intmin.tbl
encode intmin.tbl abca.bin intmin.huf
expect_rc 0
expect_ratio 400.000000
expect_file intmin.huf '\xc0' # A is 1, B and C have no code
end

begin "codes averaging over 16 bits a byte"
printf '65 1 101010101010101010101010\r\n' >wide.tbl
printf 'AAAA' >wide.bin
encode wide.tbl wide.bin wide.huf
expect_rc 0
expect_ratio 30.769230
expect_file wide.huf '\xaa\xaa\xaa\xaa\xaa\xaa\xaa\xaa\xaa\xaa\xaa\xaa\0'
end

# Killed and interrupted runs: whenever the signal comes, the old output
# stays whole or is completely replaced, and no temporary file is left.
# Runs of the host program only, and of the Windows program under Wine, which
# turns SIGINT into the console's Ctrl+C event.
windows=0
[ "${TQ_EOL:-crlf}" = crcrlf ] && windows=1
kill_cases=0
[ -z "${TQ_RUN:-}" ] && [ -d /proc/self/fd ] && kill_cases=1
[ "$windows" = 1 ] && [ "$host_only" = 0 ] && kill_cases=1
if [ "$kill_cases" = 1 ]; then
    # Every byte its 8-bit code twice: 32 MiB in, 64 MiB out.
    awk 'BEGIN {
        for (i = 0; i < 256; i++) {
            b = ""
            for (k = 7; k >= 0; k--) b = b (int(i / 2 ^ k) % 2)
            printf "%d 1/256 %s%s\r\n", i, b, b
        }
    }' >double.tbl
    head -c 33554432 /dev/urandom >large.bin
    encode double.tbl large.bin complete.huf
    printf 'the old output' >old.huf
fi

# Temporary files of the killed run's output, named ones only.
killed_temps() { ls -A | grep -F '.killed.huf.' | grep -F '.tmp'; }

# The run's file being written: "named" when its temporary file shows in
# the directory, "unnamed" when it holds a deleted file of this directory
# open (O_TMPFILE), empty while neither.
writing() {
    if [ -n "$(killed_temps)" ]; then
        echo named
    elif ls -l "/proc/$1/fd" 2>/dev/null | grep -qF -- "-> $PWD/#"; then
        echo unnamed
    fi
}

# kill_once SIGNAL WHEN: encodes large.bin into killed.huf, which holds the
# old output, and sends SIGNAL WHEN seconds after the start, or with WHEN
# "write" as soon as the output is being written. Leaves $rc and $seen
# (what writing said when the signal went, "none" if the run ended first).
kill_once() {
    local signal=$1 when=$2 pid tries
    cp old.huf killed.huf
    seen=none
    # Job control, so that the run does not ignore SIGINT as a background
    # job of a script would; no guard, which would take the signal itself.
    set -m
    "${runner[@]}" "$exe" double.tbl large.bin killed.huf >stdout.bin 2>stderr.bin </dev/null &
    pid=$!
    killed_pid=$pid
    if [ "$when" = write ]; then
        for ((tries = 0; tries < 20000; tries++)); do
            seen=$(writing "$pid")
            [ -n "$seen" ] && break
            kill -0 "$pid" 2>/dev/null || break
        done
        [ -n "$seen" ] || seen=none
    else
        sleep "$when"
        seen=$(writing "$pid")
        [ -n "$seen" ] || seen=before-or-after
    fi
    kill "-$signal" "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    rc=$?
    set +m
    if [ -n "${TQ_KILL_TRACE:-}" ]; then
        local kept=replaced
        cmp -s killed.huf old.huf && kept=old
        echo "  $case_name: seen $seen, status $rc, output $kept"
    fi
}

# kill_run SIGNAL WHEN: kill_once, tried again up to twice when a busy
# machine let the write pass unseen.
kill_run() {
    local try
    for try in 1 2 3; do
        kill_once "$@"
        [ "$2" != write ] || [ "$seen" != none ] && return
    done
}

# After a kill: the old output or the complete new one, and no temporary file.
expect_whole_or_replaced() {
    if cmp -s killed.huf old.huf; then
        grep -q Compression_Ratio stdout.bin && fail "the ratio printed, the old output kept"
    elif cmp -s killed.huf complete.huf; then
        :
    else
        fail "killed.huf is neither the old output nor the new one ($(wc -c <killed.huf) bytes)"
    fi
    local left
    left=$(killed_temps)
    [ -z "$left" ] || fail "temporary file $left left behind"
    rm -f "$left"
}

# After a SIGKILL, which no handler sees: the old output or the complete new
# one, or the old output beside one temporary file of the killed run (its
# process id in the name) when the kill came between naming that file and
# renaming it. The next run that writes killed.huf removes that file.
expect_killed_state() {
    local left
    left=$(killed_temps)
    if [ -z "$left" ]; then
        expect_whole_or_replaced
        return
    fi
    [[ $left =~ ^\.killed\.huf\.${killed_pid}-[0-9a-f]{8}\.tmp$ ]] ||
        fail "expected at most one .killed.huf.${killed_pid}-XXXXXXXX.tmp, found: $left"
    cmp -s killed.huf old.huf || fail "a temporary file left beside a replaced output"
    [ "${1:-complete}" = partial ] || cmp -s "$left" complete.huf ||
        fail "$left does not hold the complete output ($(wc -c <"$left") bytes)"
    encode abc.tbl abca.bin killed.huf
    expect_rc 0
    expect_file killed.huf '\x58'
    [ -z "$(killed_temps)" ] || fail "the next run left $(killed_temps) in place"
    rm -f $(killed_temps)
}

# expect_seen MODE...: the signal came while the run wrote, its temporary
# file seen as one of MODE. A run that ended before a look caught its write,
# three times over on a busy machine, is said and skipped, not failed.
expect_seen() {
    if [ "$seen" = none ]; then
        echo "SKIP [$case_name] the run ended before its write was seen"
        return 1
    fi
    local mode
    for mode in "$@"; do
        [ "$seen" = "$mode" ] && return 0
    done
    fail "the write was seen as $seen, expected $*"
    return 1
}

# expect_signal_status SIGNAL: the status of a run that SIGNAL ended, or 0
# if it was complete before the signal came.
expect_signal_status() {
    local want=$((128 + $(kill -l "$1")))
    if [ "$rc" = 0 ]; then
        cmp -s killed.huf complete.huf || fail "status 0, yet the output is not complete"
    elif [ "$rc" != "$want" ]; then
        fail "exit status $rc, expected $want or 0"
    fi
}

if [ "$kill_cases" = 1 ] && [ "$windows" = 0 ]; then
    unnamed=1
    for when in write 0.05 0.15 0.2 0.25 0.3; do
        begin "SIGKILL at $when"
        if [ "$unnamed" = 0 ]; then
            echo "SKIP [$case_name] this file system has no unnamed files (O_TMPFILE)"
            end
            continue
        fi
        kill_run KILL "$when"
        left=$(killed_temps)
        if [ -n "$left" ] && ! cmp -s "$left" complete.huf; then
            # A named temporary file cut short: it had a name while being
            # written, although unnamed ones were allowed.
            unnamed=0
            echo "SKIP [$case_name] this file system has no unnamed files (O_TMPFILE)"
            rm -f $left
        else
            expect_killed_state
            # Seen as named, the kill came in the instant of the name.
            [ "$when" != write ] || expect_seen unnamed named
        fi
        end
    done
    for mode in unnamed named; do
        for when in write 0.05 0.2 0.3; do
            begin "SIGTERM at $when, $mode temporary file"
            if [ "$mode" = named ]; then
                TQ_NO_O_TMPFILE=1 kill_run TERM "$when"
            else
                kill_run TERM "$when"
            fi
            expect_whole_or_replaced
            expect_signal_status TERM
            if [ "$when" = write ] && [ "$unnamed" = 1 ]; then
                # An unnamed file is named for an instant before its rename.
                expect_seen "$mode" named
            fi
            end
        done
    done
    for signal in INT HUP; do
        begin "SIG$signal while writing a named temporary file"
        TQ_NO_O_TMPFILE=1 kill_run "$signal" write
        expect_seen named
        expect_whole_or_replaced
        expect_signal_status "$signal"
        end
    done

    begin "SIGKILL while writing a named temporary file leaves it, the next run removes it"
    TQ_NO_O_TMPFILE=1 kill_run KILL write
    # Unless the signal came only after the rename, or after the run's end.
    if ! expect_seen named || [ "$rc" = 0 ] || cmp -s killed.huf complete.huf; then
        expect_whole_or_replaced
    else
        expect_rc 137
        [ -n "$(killed_temps)" ] || fail "no temporary file left"
        expect_killed_state partial
    fi
    end

    begin "a stopped run's temporary file outlives another run of the same output"
    cp old.huf killed.huf
    # No job control here: its wait would return when the run stops.
    TQ_NO_O_TMPFILE=1 "$exe" double.tbl large.bin killed.huf >stdout.bin 2>stderr.bin </dev/null &
    pid=$!
    for ((tries = 0; tries < 20000; tries++)); do
        [ -n "$(killed_temps)" ] && break
        kill -0 "$pid" 2>/dev/null || break
    done
    kill -STOP "$pid" 2>/dev/null
    live=$(killed_temps)
    if [ -n "$live" ]; then
        "$exe" abc.tbl abca.bin killed.huf >/dev/null 2>&1 </dev/null ||
            fail "the other run failed"
        [ -e "$live" ] || fail "another run removed the live run's $live"
    else
        echo "SKIP [$case_name] the write passed unseen"
    fi
    kill -CONT "$pid" 2>/dev/null
    wait "$pid"
    rc=$?
    expect_rc 0
    cmp -s killed.huf complete.huf || fail "the stopped run did not complete its output"
    [ -z "$(killed_temps)" ] || fail "left behind: $(killed_temps)"
    end
fi

if [ "$kill_cases" = 1 ] && [ "$windows" = 1 ]; then
    # The console handler removes the temporary file once the write has
    # closed it; the status is the console default's (Wine 8 gives 0). Wine
    # takes long to deliver the event, so a run seen writing often completes.
    for when in write 0.3 0.6 0.9; do
        begin "Ctrl+C (SIGINT to Wine) at $when"
        kill_run INT "$when"
        [ "$when" != write ] || expect_seen named
        expect_whole_or_replaced
        end
    done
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

finish
