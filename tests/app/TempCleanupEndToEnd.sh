#!/usr/bin/env bash
# The interrupt cleanup of the output's temporary file, through
# tq_temp_cleanup_probe: console events handed to the handler (both targets),
# and interruptions from outside: signals on the host, SIGINT under Wine,
# which turns it into the console's Ctrl+C event.
#
#   TempCleanupEndToEnd.sh PROBE WORKDIR
#   TQ_RUN  command that runs PROBE (for example "wine"); empty on the host

. "$(dirname "${BASH_SOURCE[0]}")/../support/EndToEnd.sh"
set -u

probe=$1
work=$2

enter_workdir "$work"

# Every case starts without a temporary file.
begin() {
    case_name=$1
    case_ok=1
    rm -f temp.bin
}
expect_rc() { [ "$rc" = "$1" ] || fail "exit status $rc, expected $1 $(cat stderr.bin)"; }
expect_removed() { [ ! -e temp.bin ] || fail "temp.bin was left"; }
expect_kept() { [ -e temp.bin ] || fail "temp.bin was removed"; }

probe_run() {
    timeout 60 "${runner[@]}" "$probe" "$@" temp.bin >stdout.bin 2>stderr.bin </dev/null
    rc=$?
}

# 0, 1, 2: Ctrl+C, Ctrl+Break, the console closed. 42: the handler declined,
# so the console's default handler ends the run.
for event in 0 1 2; do
    begin "event $event while the file is open: removed once closed"
    probe_run open "$event"
    expect_rc 42
    expect_removed
    end

    begin "event $event after the close: removed"
    probe_run closed "$event"
    expect_rc 42
    expect_removed
    end

    begin "event $event with nothing armed: nothing removed"
    probe_run idle "$event"
    expect_rc 42
    expect_kept
    end
done

begin "other events (logoff) are not ours"
probe_run closed 5
expect_rc 42
expect_kept
end

# interrupt SIGNAL MODE: starts the probe in MODE with its file open for
# up to 20 s, sends SIGNAL once it has said "armed", leaves $rc. The probe
# ends its write once the interruption reaches it; on a loaded machine Wine
# has taken over a second to turn SIGINT into a console event.
interrupt() {
    local signal=$1 mode=$2 pid tries
    set -m # as a background job of a script the probe would ignore SIGINT
    "${runner[@]}" "$probe" "$mode" 20000 temp.bin >stdout.bin 2>stderr.bin </dev/null &
    pid=$!
    for ((tries = 0; tries < 3000; tries++)); do
        grep -q armed stdout.bin 2>/dev/null && break
        sleep 0.01
    done
    kill "-$signal" "$pid"
    wait "$pid" 2>/dev/null
    rc=$?
    set +m
}

if [ ${#runner[@]} = 0 ]; then
    for signal in INT TERM HUP; do
        begin "SIG$signal: removed, and the signal's own status"
        interrupt "$signal" write
        expect_rc $((128 + $(kill -l "$signal")))
        expect_removed
        end
    done
else
    # What Ctrl+C gives without any handler of ours (Wine 8: 0, Windows:
    # STATUS_CONTROL_C_EXIT): the status to expect with ours.
    begin "SIGINT to Wine: removed, and the default status"
    interrupt INT plain
    usual=$rc
    [ "$usual" != 3 ] || fail "the probe was not interrupted at all"
    rm -f temp.bin
    interrupt INT write
    # Wine 8 ends a run that Ctrl+C reaches either through the console's
    # default handler (the status above) or, now and then, by the signal
    # itself (130), whichever thread takes it: both are the interrupt's end.
    [ "$rc" = "$usual" ] || [ "$rc" = 130 ] ||
        fail "exit status $rc, expected $usual or 130 $(cat stderr.bin)"
    expect_removed
    end
fi

finish
