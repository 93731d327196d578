# The harness every end-to-end script sources: a case runs between
# `begin NAME` and `end`; `fail MESSAGE` marks it failed and goes on, so one
# run reports every failing case. `finish` prints the closing count and
# fails the script when any case failed.
passed=0
failed=0
case_name=
case_ok=1

fail() {
    echo "FAIL [$case_name] $*"
    failed=$((failed + 1))
    case_ok=0
}

begin() {
    case_name=$1
    case_ok=1
}

end() {
    [ "$case_ok" = 1 ] && passed=$((passed + 1))
}

finish() {
    echo "${passed} passed, ${failed} failed"
    [ "$failed" = 0 ]
}

# The command that runs the programs (TQ_RUN, for example "wine"); empty on
# the host.
read -r -a runner <<<"${TQ_RUN:-}"

# enter_workdir DIR: a fresh DIR becomes the current folder. Windows the runs
# publish, and the notices they send, stay in DIR/win32, away from any viewer
# the user has open and from other tests running at the same time.
enter_workdir() {
    rm -rf "$1" && mkdir -p "$1" && cd "$1" || exit 2
    export TQ_WIN32_DIR="$1/win32"
    mkdir -m 700 "$TQ_WIN32_DIR"
}

# start_ready NAME TENTHS PROGRAM ARGS...: runs PROGRAM in the background
# (stdout in NAME.out, stderr in NAME.err) until it writes "ready" to stderr,
# for TENTHS tenths of a second at most; sets started_pid. One that ends or
# stays silent fails the case and is stopped.
start_ready() {
    local name=$1 tenths=$2
    shift 2
    : >"$name.out"
    : >"$name.err"
    "${runner[@]}" "$@" >"$name.out" 2>"$name.err" </dev/null &
    started_pid=$!
    for _ in $(seq "$tenths"); do
        grep -q ready "$name.err" && return 0
        kill -0 "$started_pid" 2>/dev/null || break
        sleep 0.1
    done
    fail "the $name did not start: $(cat "$name.err")"
    kill "$started_pid" 2>/dev/null
    wait "$started_pid" 2>/dev/null
    return 1
}

# await_exit NAME PID TENTHS: waits for PID to end by itself; one still
# running after TENTHS tenths of a second fails the case and is stopped.
# Leaves NAME.out without carriage returns in NAME.txt and returns PID's
# exit status.
await_exit() {
    local name=$1 pid=$2 tenths=$3
    for _ in $(seq "$tenths"); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        fail "the $name did not close"
    fi
    wait "$pid" 2>/dev/null
    local status=$?
    tr -d '\r' <"$name.out" >"$name.txt"
    return "$status"
}
