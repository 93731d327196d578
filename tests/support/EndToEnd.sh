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

# conventions PROGRAM [WORD...]: the command-line conventions every user
# program shares, run through the script's `runner` array: --help prints
# the usage on stdout with status 0, --version the package's version
# (exactly TQ_EXPECT_VERSION when set), an unknown option and the WORDs (a
# command line with one operand too many) are refused with status 2, the
# reason and a one-line hint on stderr. Run in the script's work folder.
conventions() {
    local program=$1
    shift
    local name
    name=$(basename "$program" .exe)
    begin "conventions: $name"
    local rc
    "${runner[@]}" "$program" --help >conv.out 2>conv.err </dev/null
    rc=$?
    [ "$rc" = 0 ] || fail "--help: exit status $rc"
    tr -d '\r' <conv.out | head -1 | grep -q "^usage: $name " || fail "--help: $(head -2 conv.out)"
    [ -s conv.err ] && fail "--help wrote on stderr: $(cat conv.err)"
    "${runner[@]}" "$program" --version >conv.out 2>conv.err </dev/null
    rc=$?
    local version
    version=$(tr -d '\r' <conv.out)
    [ "$rc" = 0 ] || fail "--version: exit status $rc"
    if [ -n "${TQ_EXPECT_VERSION:-}" ]; then
        [ "$version" = "$name (m31870265-kodr) $TQ_EXPECT_VERSION" ] || fail "--version: $version"
    else
        [[ $version =~ ^$name\ \(m31870265-kodr\)\ [0-9]+\.[0-9]+\.[0-9]+$ ]] ||
            fail "--version: $version"
    fi
    "${runner[@]}" "$program" --no-such-option >conv.out 2>conv.err </dev/null
    rc=$?
    tr -d '\r' <conv.err >conv.txt
    [ "$rc" = 2 ] || fail "an unknown option: exit status $rc"
    [ "$(cat conv.txt)" = "$name: unknown option '--no-such-option'
Try '$name --help' for more information." ] || fail "an unknown option: $(cat conv.txt)"
    [ -s conv.out ] && fail "an unknown option wrote on stdout: $(cat conv.out)"
    if [ $# -gt 0 ]; then
        "${runner[@]}" "$program" "$@" >conv.out 2>conv.err </dev/null
        rc=$?
        tr -d '\r' <conv.err >conv.txt
        [ "$rc" = 2 ] || fail "one operand too many ($*): exit status $rc"
        grep -q "^$name: extra operand '" conv.txt && grep -qx "Try '$name --help' for more information." conv.txt ||
            fail "one operand too many ($*): $(cat conv.txt)"
    fi
    end
}

# on_terminal COMMAND...: runs COMMAND with its standard streams on a
# pseudo-terminal (util-linux script); what it wrote there goes to term.txt,
# carriage returns removed, and its exit status to $rc.
on_terminal() {
    script -qec "$(printf '%q ' "$@")" /dev/null </dev/null >term.raw 2>&1
    rc=$?
    tr -d '\r' <term.raw >term.txt
}
