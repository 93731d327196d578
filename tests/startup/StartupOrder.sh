#!/usr/bin/env bash
# The start-up order on the host: the probe runs with the stand-in's call
# log, then checks the log; a log with one exit action out of place, or
# without COM's release, must be refused, so the check cannot pass vacuously.
#
#   StartupOrder.sh STARTUP_PROBE WORKDIR
set -u
probe=$1
work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 2
# Notices of these runs stay away from any debug viewer the user has open.
export TQ_WIN32_DIR="$work/win32"
mkdir -m 700 "$TQ_WIN32_DIR"

TQ_WIN32_CALL_LOG=calls.log "$probe" >probe.out || { echo "FAIL: the probe's own checks"; exit 1; }
affinity=$(sed -n 's/^affinity //p' probe.out)
"$probe" --check calls.log "$affinity" || { echo "FAIL: the call log"; exit 1; }

status=0
refuse() {
    local what=$1
    if "$probe" --check bad.log "$affinity" >/dev/null 2>&1; then
        echo "FAIL: a log with $what passed the check"
        status=1
    fi
}
sed '/^CoUninitialize/d' calls.log >bad.log
refuse "no release of COM"
# The emitter register's exit turn after the force register's.
awk '/^#exit 8$/ { held = $0; next } { print } /^#exit 7$/ { print held }' calls.log >bad.log
refuse "two exit actions swapped"
sed '0,/^#srand/{/^#srand/d}' calls.log >bad.log
refuse "no calendar-time seed"
awk '{ print } /^#after 6$/ { print "CreateWindowExA(0, \"x\")" }' calls.log >bad.log
refuse "a window created"
[ "$status" = 0 ] && echo "start-up order: the log and four broken copies checked"
exit "$status"
