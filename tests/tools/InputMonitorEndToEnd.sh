#!/usr/bin/env bash
# tq_input_monitor driven from a second program: input messages posted to
# its window come out as one line each, with the handler's arguments and
# the input state after the message; the window closes by a posted
# WM_CLOSE or by the monitor's own timer.
#
#   InputMonitorEndToEnd.sh MONITOR POSTER WORKDIR
#   TQ_RUN  command that runs the programs (for example "wine"); empty on the host

. "$(dirname "${BASH_SOURCE[0]}")/../support/EndToEnd.sh"
set -u

monitor=$1
poster=$2
work=$3
enter_workdir "$work"

# The monitor runs in the background until it is ready; await_monitor gives
# it up to 15 s to end by itself, and its lines are then in monitor.txt.
start_monitor() { start_ready monitor 150 "$monitor" "$@"; }
await_monitor() {
    await_exit monitor "$started_pid" 150 || fail "exit status $?: $(cat monitor.err)"
}

post() { "${runner[@]}" "$poster" tq_input_monitor "$@" </dev/null || fail "the poster failed"; }

# The input lines only: the window system's own size and position changes
# and the idle lines depend on timing and the platform.
input_lines() { grep -Ev '^(idle|windowpos|size) ' monitor.txt | grep -v '^idle$'; }

expect_input() {
    printf '%s\n' "$@" >expected.txt
    input_lines >got.txt
    cmp -s got.txt expected.txt || fail "monitor printed: $(diff expected.txt got.txt | head -20)"
}

begin "posted input, in order, with the state after each message"
start_monitor --size 320x200 --seconds 20 && {
    post copy 5 hello \
        mousemove 0 0x0007fffd \
        lbuttondown 1 0x00050004 lbuttonup 0 0x00050004 \
        rbuttondblclk 2 0x00060008 rbuttonup 0 0x00060008 \
        mbuttondown 16 0x00010002 mousemove 16 0x00030004 mbuttonup 0 0x00030004 \
        mousewheel 0xff880000 0x00050004 mousewheel 0x00780008 0 \
        keydown 65 1 keydown 65 0x40000001 char 97 1 keyup 65 0xc0000001 \
        syskeydown 112 0x203b0001 syskeyup 112 0xe03b0001 \
        keydown 300 1 \
        close 0 0
    await_monitor
    expect_input \
        'open "tq_input_monitor" 320x200 windowed' \
        'copydata dwData=5 cbData=6 sender=0x00000000 text="hello"' \
        'move x=65533 y=7 | mouseX=65533 mouseY=7 mouseMoved=1 buttonDown=0,0,0 buttonPressed=0 buttonReleased=0' \
        'down button=0 x=4 y=5 | buttonDown=1,0,0 buttonPressed=1 buttonReleased=0' \
        'up button=0 x=4 y=5 | buttonDown=0,0,0 buttonPressed=1 buttonReleased=1' \
        'dblclk button=1 wparam=0x0002 x=8 y=6 | buttonDown=0,1,0 buttonPressed=1 buttonReleased=1' \
        'up button=1 x=8 y=6 | buttonDown=0,0,0 buttonPressed=1 buttonReleased=1' \
        'down button=2 x=2 y=1 | buttonDown=0,0,1 buttonPressed=1 buttonReleased=1' \
        'move x=4 y=3 | mouseX=4 mouseY=3 mouseMoved=1 buttonDown=0,0,1 buttonPressed=0 buttonReleased=0' \
        'up button=2 x=4 y=3 | buttonDown=0,0,0 buttonPressed=0 buttonReleased=1' \
        'wheel wparam=0xff880000 | wheelDelta=-120' \
        'wheel wparam=0x00780008 | wheelDelta=120' \
        'keydown key=65 lparam=0x00000001 | keyDown[65]=1 keyPressed=1 keyReleased=0' \
        'keydown key=65 lparam=0x40000001 | keyDown[65]=1 keyPressed=1 keyReleased=0' \
        'keyup key=65 lparam=0xc0000001 | keyDown[65]=0 keyPressed=1 keyReleased=1' \
        'keydown key=112 lparam=0x203b0001 | keyDown[112]=1 keyPressed=1 keyReleased=1' \
        'keyup key=112 lparam=0xe03b0001 | keyDown[112]=0 keyPressed=1 keyReleased=1' \
        'keydown key=300 lparam=0x00000001 | keyDown[300]=none keyPressed=1 keyReleased=1' \
        'closed'
    grep -qx 'size 320 200' monitor.txt || fail "no client size line: $(head -5 monitor.txt)"
}
end

begin "the monitor closes itself through its timer"
start_monitor --size 200x100 --seconds 1 && {
    await_monitor
    expect_input 'open "tq_input_monitor" 200x100 windowed' 'timer id=1 lparam=null' 'closed'
}
end

begin "fullscreen at a chosen size"
start_monitor --fullscreen --size 640x480 --seconds 20 && {
    post keydown 27 1 close 0 0
    await_monitor
    expect_input 'open "tq_input_monitor" 640x480 fullscreen' \
        'keydown key=27 lparam=0x00000001 | keyDown[27]=1 keyPressed=1 keyReleased=0' 'closed'
}
end

begin "without a display the monitor says where its input comes from"
if [ -z "${TQ_RUN:-}" ]; then
    start_monitor --size 200x100 --seconds 1 && {
        await_monitor
        [ "$(grep -c 'no display: the window is the stand-in.s, input comes from tq_post_input' monitor.err)" = 1 ] ||
            fail "stderr: $(cat monitor.err)"
    }
fi
end

# Such a class would take the window's messages: the monitor would never
# end, not even by its timer.
begin "a title that names a system class ends at once with status 1"
for title in Button static; do
    timeout 60 "${runner[@]}" "$monitor" --seconds 1 --title "$title" >bad.out 2>bad.err </dev/null
    status=$?
    [ "$status" = 1 ] || fail "$title: exit status $status: $(cat bad.err)"
    grep -q "names a window class that is not ours" bad.err || fail "$title: $(cat bad.err)"
done
end

begin "--messages names the messages"
start_monitor --size 200x100 --seconds 20 --messages && {
    post keydown 65 1 0x0123 0 0 close 0 0
    await_monitor
    grep -qx 'message WM_KEYDOWN wparam=0x00000041 lparam=0x00000001' monitor.txt ||
        fail "no named key-down line: $(grep '^message' monitor.txt | head -5)"
    grep -qx 'message 0x0123 wparam=0x00000000 lparam=0x00000000' monitor.txt ||
        fail "a message without a name: $(grep '^message' monitor.txt | head -5)"
    grep -qx 'message WM_CLOSE wparam=0x00000000 lparam=0x00000000' monitor.txt ||
        fail "no WM_CLOSE line"
}
end

begin "bad arguments are refused, saying what is wrong"
bad_size="--size takes WIDTHxHEIGHT such as 640x480"
while IFS='|' read -r args message; do
    # shellcheck disable=SC2086
    "${runner[@]}" "$monitor" $args >bad.out 2>bad.err </dev/null
    status=$?
    tr -d '\r' <bad.err >bad.txt
    [ "$status" = 2 ] || fail "$args: exit status $status"
    grep -qxF -- "tq_input_monitor: $message" bad.txt || fail "$args: $(cat bad.txt)"
    grep -qx "Try 'tq_input_monitor --help' for more information." bad.txt || fail "$args: no hint"
done <<EOF2
--size 10|$bad_size; '10' has no 'x' between the width and the height
--size 0x5|$bad_size; '0x5' its width is outside 1 to 16384
--size 640xabc|$bad_size; '640xabc' its height is not a whole number
--size=20000x5|$bad_size; '20000x5' its width is outside 1 to 16384
--seconds x|--seconds takes a whole number from 1 to 86400, not 'x'
--bogus|unknown option '--bogus'
extra|extra operand 'extra'
EOF2
end

conventions "$monitor" extra
conventions "$poster"

begin "the poster refuses a bad message before it looks for the window"
"${runner[@]}" "$poster" nosuchclass keydown 65 >bad.out 2>bad.err </dev/null
status=$?
[ "$status" = 2 ] || fail "exit status $status"
grep -q "bad message at 'keydown'" bad.err || fail "$(cat bad.err)"
end

# The framework's message box comes first; under Wine's null driver nobody
# answers it, so this runs where the stand-in answers it (the host).
if [ -z "${TQ_RUN:-}" ]; then
    begin "a failed fullscreen switch ends with status 1"
    "$monitor" --fullscreen --size 123x45 --seconds 5 >fs.out 2>fs.err </dev/null
    status=$?
    [ "$status" = 1 ] || fail "exit status $status: $(cat fs.err)"
    grep -qx "Error: Fullscreen Mode Failed!" fs.err || fail "no message box: $(cat fs.err)"
    grep -q "the display cannot switch to 123x45 for fullscreen" fs.err || fail "$(cat fs.err)"
    grep -q '^open ' fs.out && fail "an open line: $(cat fs.out)"
    end

    # (SIGINT, handled alike, stays ignored in a job the shell put in the
    # background, as this one is.)
    begin "SIGTERM closes the window and removes its files"
    for signal in TERM; do
        start_monitor --size 200x100 --seconds 30 && {
            ls "$TQ_WIN32_DIR" | grep -q '\.sock$' || fail "no socket file while running"
            kill -s "$signal" "$started_pid"
            for _ in $(seq 100); do
                kill -0 "$started_pid" 2>/dev/null || break
                sleep 0.1
            done
            wait "$started_pid" 2>/dev/null
            status=$?
            [ "$status" = $((128 + $(kill -l "$signal"))) ] || fail "SIG$signal: exit status $status"
            [ -z "$(ls "$TQ_WIN32_DIR")" ] || fail "SIG$signal left: $(ls "$TQ_WIN32_DIR")"
            grep -qx closed monitor.out || fail "SIG$signal: the window did not close"
        }
    done
    end
fi

finish
