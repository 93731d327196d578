#!/usr/bin/env bash
# The programs' real windows, on an X server of the test's own (Xvfb, no
# window manager): tq_input_monitor gets the mouse and the keys xdotool
# sends and a window manager's close; tq_particles --window draws,
# animates, pauses, steps, orbits and zooms, and its --png is the window
# as the X server shows it. Every wait is for a condition, with a bound.
#
#   RealWindowsEndToEnd.sh MONITOR PARTICLES WM_CLOSE WORKDIR [THREAD_PROBE]
#   THREAD_PROBE  the stand-in's display-thread probe (host only)
#   TQ_RUN  command that runs the programs (for example a Wine prefix's
#           runner, whose X11 driver then draws on this server); empty on
#           the host

. "$(dirname "${BASH_SOURCE[0]}")/../support/EndToEnd.sh"
set -u

monitor=$1
particles=$2
wm_close=$3
work=$4
thread_probe=${5:-}
read -r -a runner <<<"${TQ_RUN:-}"

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 2
export TQ_WIN32_DIR="$work/win32"
mkdir -m 700 "$TQ_WIN32_DIR"
# Under the sanitizers: the display libraries' own allocations at exit
# (SDL's and its input method's D-Bus connection) are not ours to free.
printf 'leak:libdbus-1.so\nleak:libSDL2-2.0.so\nleak:libX11.so\n' >lsan.supp
export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
unset TQ_WIN32_DISPLAY WAYLAND_DISPLAY

for tool in Xvfb xdotool xwininfo import compare identify; do
    command -v "$tool" >/dev/null || {
        echo "missing $tool: run testing/install_deps.sh"
        exit 2
    }
done

# A server on the first free display number, which it reports itself.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>display.txt 2>xvfb.log &
xvfb_pid=$!
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT
for _ in $(seq 100); do
    [ -s display.txt ] && break
    sleep 0.1
done
[ -s display.txt ] || {
    echo "Xvfb did not start: $(cat xvfb.log)"
    exit 2
}
export DISPLAY=":$(head -1 display.txt)"
# A Wine prefix's first program brings up Wine's desktop process on this
# server; it may take a while, and no window test should wait for it.
if [ ${#runner[@]} -gt 0 ]; then
    "${runner[@]}" cmd /c exit 0 </dev/null >/dev/null 2>&1 || echo "the runner's first start failed"
fi

# until_true SECONDS COMMAND...: runs COMMAND until it succeeds, for at most
# SECONDS; the status is the last run's.
until_true() {
    local limit=$(($1 * 10))
    shift
    for _ in $(seq "$limit"); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

# start NAME PROGRAM ARGS...: runs a program in the background, its output
# in NAME.out and NAME.err; sets $pid.
start() {
    local name=$1
    shift
    "${runner[@]}" "$@" >"$name.out" 2>"$name.err" </dev/null &
    pid=$!
    pids+=("$pid")
}

# await PID: waits up to 60 s for the program to end; its status in $status.
await() {
    local p=$1
    until_true 60 bash -c "! kill -0 $p 2>/dev/null"
    if kill -0 "$p" 2>/dev/null; then
        kill "$p"
        fail "the program did not end"
    fi
    wait "$p" 2>/dev/null
    status=$?
}

# window TITLE: waits up to 30 s for a mapped X window of that title and
# prints its id (nothing when none came).
window() {
    local id
    for _ in $(seq 300); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
        [ -n "$id" ] && break
        sleep 0.1
    done
    echo "$id"
}

# no_window TITLE: no window of that title is left (the server has
# cleaned up after a program that ended), so the next one found is new.
no_window() { [ -z "$(xdotool search --name "^$1\$" 2>/dev/null)" ]; }

# wm_close_title TITLE: closes the window of that title as a window manager
# would, once it takes part in the protocol (the search starts anew each
# try, so a window that was just going away is not the one closed).
wm_close_title() {
    local id
    for _ in $(seq 100); do
        id=$(window "$1")
        [ -n "$id" ] && "$wm_close" "$id" 2>/dev/null && return 0
        sleep 0.2
    done
    xprop -id "$id" 2>&1 | head -5
    return 1
}

printed() { tr -d "\r" <"$1.out" | grep -qFx -- "$2"; }
printed_like() { tr -d '\r' <"$1.out" | grep -qE -- "$2"; }

# expect_line NAME LINE: waits for the program to print the line.
expect_line() {
    until_true 20 printed "$1" "$2" || fail "no line '$2'; got: $(tr -d '\r' <"$1.out" | tail -5)"
}

capture() { import -window "$1" "$2" 2>/dev/null; }
same_image() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
# differs WINDOW REFERENCE OUT: a capture of the window unlike the reference.
differs() { capture "$1" "$3" && ! same_image "$2" "$3"; }
# steady WINDOW OUT: two captures a moment apart are the same picture.
steady() { capture "$1" "$2" && sleep 0.3 && capture "$1" steady.png && same_image "$2" steady.png; }

begin "the monitor's window gets the mouse and the keys"
start monitor "$monitor" --size 320x200 --seconds 120
monitor_pid=$pid
until_true 30 grep -q ready monitor.err || fail "the monitor did not start: $(cat monitor.err)"
w=$(window tq_input_monitor)
if [ -z "$w" ]; then
    fail "no window titled tq_input_monitor on $DISPLAY"
else
    grep -q "no display" monitor.err && fail "the monitor took the stand-in: $(cat monitor.err)"
    # The pointer inside the window gives it the keyboard too (no window
    # manager: the focus follows the pointer).
    xdotool mousemove --window "$w" 10 20
    expect_line monitor 'move x=10 y=20 | mouseX=10 mouseY=20 mouseMoved=1 buttonDown=0,0,0 buttonPressed=0 buttonReleased=0'
    xdotool click 1
    expect_line monitor 'down button=0 x=10 y=20 | buttonDown=1,0,0 buttonPressed=1 buttonReleased=0'
    expect_line monitor 'up button=0 x=10 y=20 | buttonDown=0,0,0 buttonPressed=1 buttonReleased=1'
    xdotool click 3
    expect_line monitor 'down button=1 x=10 y=20 | buttonDown=0,1,0 buttonPressed=1 buttonReleased=1'
    # Wheel up, one notch; lParam is the pointer on the screen.
    xdotool click 4
    expect_line monitor 'wheel wparam=0x00780000 | wheelDelta=120'
    xdotool key a
    expect_line monitor 'keydown key=65 lparam=0x001e0001 | keyDown[65]=1 keyPressed=1 keyReleased=0'
    expect_line monitor 'keyup key=65 lparam=0xc01e0001 | keyDown[65]=0 keyPressed=1 keyReleased=1'
    xdotool key Left
    expect_line monitor 'keydown key=37 lparam=0x014b0001 | keyDown[37]=1 keyPressed=1 keyReleased=1'
    xdotool key F1
    expect_line monitor 'keydown key=112 lparam=0x003b0001 | keyDown[112]=1 keyPressed=1 keyReleased=1'
fi
end

begin "a window manager's close ends the monitor"
if [ -n "${w:-}" ]; then
    wm_close_title tq_input_monitor || fail "the window does not take WM_DELETE_WINDOW"
    await "$monitor_pid"
    [ "$status" = 0 ] || fail "exit status $status: $(cat monitor.err)"
    printed monitor closed || fail "no closed line: $(tail -3 monitor.out)"
else
    fail "no window to close"
fi
end

begin "the monitor waits while idle"
# Its processor time over two idle seconds, from /proc: a tenth of that at
# most when it waits, where a spinning loop takes all it can get. On the
# host only: under Wine the time goes to Wine's own processes.
if [ ${#runner[@]} = 0 ]; then
    start idle "$monitor" --size 200x100 --seconds 60
    idle_pid=$pid
    until_true 30 grep -q ready idle.err || fail "the monitor did not start"
    # utime and stime, in clock ticks (fields 14 and 15; the name may hold spaces).
    ticks() { sed 's/.*) //' "/proc/$idle_pid/stat" | awk '{ print $12 + $13 }'; }
    sleep 1 # its start-up done
    before=$(ticks)
    sleep 2
    after=$(ticks)
    used=$((after - before))
    hz=$(getconf CLK_TCK)
    [ $((used * 10)) -le $((2 * hz)) ] || fail "idle for 2 s, it used $used of $((2 * hz)) clock ticks"
    kill "$idle_pid"
    wait "$idle_pid" 2>/dev/null
fi
end

begin "fullscreen in a mode the display has, and the failure where it has none"
until_true 30 no_window tq_input_monitor || fail "the monitor's window stays"
start full "$monitor" --fullscreen --size 1024x768 --seconds 60
full_pid=$pid
w=$(window tq_input_monitor)
if [ -n "$w" ]; then
    geometry=$(xwininfo -id "$w" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x "," y " " w "x" h }')
    [ "$geometry" = "0,0 1024x768" ] || fail "the fullscreen window lies at $geometry"
    wm_close_title tq_input_monitor || fail "the window does not take WM_DELETE_WINDOW"
else
    fail "no fullscreen window"
fi
await "$full_pid"
[ "$status" = 0 ] || fail "exit status $status: $(cat full.err)"
# The X server has one mode only. Under Wine the failure's message box would
# wait for a person: the host alone checks it.
if [ ${#runner[@]} = 0 ]; then
    "$monitor" --fullscreen --size 640x480 --seconds 1 >small.out 2>small.err </dev/null
    status=$?
    [ "$status" = 1 ] || fail "a mode the display lacks: exit status $status"
    grep -qx 'Error: Fullscreen Mode Failed!' small.err || fail "stderr: $(cat small.err)"
    grep -q 'the display cannot switch to 640x480' small.err || fail "stderr: $(cat small.err)"
fi
end

scene=(--emitter Disk Radius=3 Width=0.5 --force Twirl --count 800 --seed 11)

begin "tq_particles draws, animates, pauses, steps, orbits and zooms"
until_true 30 no_window tq_input_monitor || fail "the monitor's window stays"
start particles "$particles" "${scene[@]}" --window --png last.png
particles_pid=$pid
w=$(window tq_particles)
if [ -z "$w" ]; then
    fail "no window titled tq_particles: $(cat particles.err)"
else
    expect_line particles 'window 640x480, 800 particles'
    capture "$w" a.png || fail "cannot capture the window"
    # The background, the floor's shades and the particles' colours.
    [ "$(identify -format %k a.png)" -gt 16 ] ||
        fail "the window shows $(identify -format %k a.png) colours only"
    # Animating: the picture changes by itself.
    until_true 20 differs "$w" a.png b.png || fail "the picture does not change"
    xdotool mousemove --window "$w" 320 240 key space
    until_true 20 printed_like particles '^paused at step [0-9]+$' || fail "no pause"
    # Paused: once the last frame is shown, the picture holds.
    until_true 20 steady "$w" c.png || fail "the picture still changes while paused"
    paused_at=$(tr -d '\r' <particles.out | sed -n 's/^paused at step //p')
    xdotool key s
    expect_line particles "stepped to $((paused_at + 1))"
    until_true 20 differs "$w" c.png e.png || fail "a step changes nothing"
    # Dragging orbits, the wheel zooms; both redraw while paused.
    until_true 20 steady "$w" f.png
    xdotool mousemove --window "$w" 300 240 mousedown 1 mousemove --window "$w" 360 260 mouseup 1
    until_true 20 differs "$w" f.png g.png || fail "dragging does not turn the view"
    until_true 20 steady "$w" g.png
    xdotool click 4
    until_true 20 differs "$w" g.png h.png || fail "the wheel does not zoom"
    until_true 20 steady "$w" shown.png
    xdotool key Escape
    await "$particles_pid"
    [ "$status" = 0 ] || fail "exit status $status: $(cat particles.err)"
    printed_like particles '^closed after [0-9]+ steps, [0-9]+ frames$' || fail "no closing line"
    # The PNG holds the pixels the window showed last.
    [ -s last.png ] || fail "no PNG written"
    same_image shown.png last.png ||
        fail "the PNG differs from the window in $(compare -metric AE shown.png last.png null: 2>&1) pixels"
fi
end

begin "tq_particles closes itself after --seconds, and by the window manager"
start timed "$particles" "${scene[@]}" --window --seconds 2
timed_pid=$pid
await "$timed_pid"
[ "$status" = 0 ] || fail "--seconds: exit status $status: $(cat timed.err)"
until_true 30 no_window tq_particles || fail "the last window stays"
start closed "$particles" "${scene[@]}" --window
closed_pid=$pid
w=$(window tq_particles)
if [ -n "$w" ]; then
    wm_close_title tq_particles || fail "the window does not take WM_DELETE_WINDOW"
    await "$closed_pid"
    [ "$status" = 0 ] || fail "closed by the window manager: exit status $status"
else
    fail "no window"
fi
end

if [ -n "$thread_probe" ]; then
    begin "only the display's own thread asks for or changes its modes"
    "$thread_probe" >probe.out 2>probe.err || fail "$(cat probe.out probe.err)"
    end
fi

finish
