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
