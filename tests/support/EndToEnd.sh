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
