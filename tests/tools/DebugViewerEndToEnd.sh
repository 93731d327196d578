#!/usr/bin/env bash
# The debug channel across processes: the viewer receives what the encoder
# and the sender tool report, exactly once, with the record's sizes.
#
#   DebugViewerEndToEnd.sh VIEWER SENDER ENCODER WORKDIR
#   TQ_RUN  command that runs the programs (for example "wine"); empty on the host

. "$(dirname "${BASH_SOURCE[0]}")/../support/EndToEnd.sh"
set -u

viewer=$1
sender=$2
encoder=$3
work=$4
host_only=1
[ -n "${TQ_RUN:-}" ] && host_only=0

enter_workdir "$work"

# The viewer runs in the background until it is ready ($started_pid); one
# started with --max closes by itself after its notices.
start_viewer() { start_ready viewer 100 "$viewer" "$@"; }
stop_viewer() { await_exit viewer "$started_pid" 100; }

expect_lines() {
    printf '%s\n' "$@" >expected.txt
    cmp -s viewer.txt expected.txt || fail "viewer printed: $(head -c 300 viewer.txt)"
}

send() { "${runner[@]}" "$sender" "$@" </dev/null; }

printf '65 1 0\r\n' >a.tbl
printf 'AAAA' >in.bin

begin "a mistyped table name reaches the viewer once"
start_viewer -v --max 2 && {
    "${runner[@]}" "$encoder" abc.txt in.bin out.huf >encoder.out </dev/null || fail "encoder failed"
    send 7 end
    stop_viewer
    expect_lines "[0 27] 255 File not Found:abc.txt" "[0 8] 7 end"
}
end

begin "a long text arrives cut to 4090 characters"
start_viewer -v --max 1 && {
    send 255 "$(head -c 5000 /dev/zero | tr '\0' x)"
    stop_viewer
    expect_lines "[0 4095] 255 $(head -c 4090 /dev/zero | tr '\0' x)"
}
end

begin "an empty format sends nothing"
start_viewer --max 1 && {
    send 255
    send 1 after
    stop_viewer
    expect_lines "1 after"
}
end

begin "a code is a number: negative ones arrive, others are refused"
start_viewer --max 2 && {
    send -5 minus
    send 3 -- -dash
    stop_viewer
    expect_lines "-5 minus" "3 -dash"
}
for bad in abc 12x 0x10 99999999999 ""; do
    "${runner[@]}" "$sender" "$bad" text >bad.out 2>bad.err </dev/null
    rc=$?
    [ "$rc" = 2 ] || fail "code '$bad': exit status $rc"
    tr -d '\r' <bad.err | grep -qxF "tq_debug_send: the code '$bad' is not a decimal number from -2147483648 to 4294967295" ||
        fail "code '$bad': $(cat bad.err)"
done
"${runner[@]}" "$viewer" --max=x >bad.out 2>bad.err </dev/null
rc=$?
[ "$rc" = 2 ] && grep -q -- "--max takes a number of notices" bad.err || fail "--max=x: $rc $(cat bad.err)"
end

conventions "$viewer" extra
conventions "$sender" 1 text extra

begin "without a viewer the encoder runs as before"
"${runner[@]}" "$encoder" abc.txt in.bin quiet.huf >quiet.out 2>quiet.err </dev/null
rc=$?
[ "$rc" = 0 ] || fail "exit status $rc"
tr -d '\r' <quiet.out | grep -qx 'M31870265:Compression_Ratio: 400.000000 %' || fail "stdout: $(cat quiet.out)"
[ -s quiet.err ] && fail "stderr: $(cat quiet.err)"
end

if [ "$host_only" = 1 ]; then
    begin "a hung viewer does not hang the sender"
    start_viewer --max 1 && {
        kill -STOP "$started_pid"
        timeout 10 "$sender" 3 "while stopped" || fail "the sender did not return"
        kill -CONT "$started_pid"
        stop_viewer
    }
    end

    begin "a killed viewer's leftovers are cleaned up"
    start_viewer && {
        kill -9 "$started_pid"
        wait "$started_pid" 2>/dev/null
        timeout 10 "$sender" 3 "nobody" || fail "the sender did not return"
        [ -z "$(ls "$TQ_WIN32_DIR")" ] || fail "left behind: $(ls "$TQ_WIN32_DIR")"
    }
    end

    begin "a directory open to others is not used"
    chmod 755 "$TQ_WIN32_DIR"
    start_viewer --max 1 && {
        send 3 "not delivered"
        chmod 700 "$TQ_WIN32_DIR"
        send 3 "still not: the viewer never published its window"
        kill "$started_pid"
        wait "$started_pid" 2>/dev/null
        [ -s viewer.out ] && fail "viewer printed: $(cat viewer.out)"
    }
    chmod 700 "$TQ_WIN32_DIR"
    end

    if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1; then
        begin "a directory of another user is not used"
        chown nobody "$TQ_WIN32_DIR"
        start_viewer --max 1 && {
            send 3 "not delivered"
            kill "$started_pid"
            wait "$started_pid" 2>/dev/null
            [ -s viewer.out ] && fail "viewer printed: $(cat viewer.out)"
        }
        chown root "$TQ_WIN32_DIR"
        end
    fi
fi

finish
