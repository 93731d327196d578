#!/usr/bin/env bash
# windows_equivalence.sh HOST_EXE WIN_EXE WORKDIR: runs the host encoder and
# the Windows encoder on the same cases and fails unless both write
# byte-identical output files, print the same ratio line (ended "\r\n" on the
# host, "\r\r\n" by the Windows text stream) and exit with the same status.
#
# Cases: the packer examples (also checked against their known bytes), the
# samples when samples/ holds them, and TQ_CASES (default 300) random cases
# from tq_make_random_case with seed TQ_SEED (default 1).
#
# Environment: TQ_RUN, the command that runs a Windows program (default
# "wine"; the Windows build uses testing/wine_run.sh PREFIX); TQ_MAKE_CASE, the
# generator (default: tq_make_random_case beside HOST_EXE). The Windows runs go
# through a few cmd.exe batches, so Wine starts a few times, not per case.
set -euo pipefail

if [[ $# -ne 3 ]]; then
    echo "usage: windows_equivalence.sh HOST_EXE WIN_EXE WORKDIR" >&2
    exit 2
fi
host=$(realpath "$1")
win=$(realpath "$2")
work=$3
run=${TQ_RUN:-wine}
make_case=${TQ_MAKE_CASE:-$(dirname "$host")/tq_make_random_case}
samples=$(dirname "$(realpath "$0")")/../samples
. "$(dirname "$(realpath "$0")")/private_win32.sh"

rm -rf "$work"
mkdir -p "$work"
cd "$work"

cases=()
declare -A expected=()

# The packer examples: codes 0, 10 and 11 for the bytes 65, 66 and 67.
printf '65 0.5 0\r\n66 0.25 10\r\n67 0.25 11\r\n' >example.tbl
while read -r name text bytes; do
    printf '%s' "$text" >"$name.bin"
    cp example.tbl "$name.tbl"
    cases+=("$name")
    expected[$name]=$bytes
done <<'EOF'
exampleABCA ABCA 58
exampleCCCC CCCC ff00
exampleBBBB BBBB aa00
exampleA A 00
exampleBBBAC BBBAC a980
EOF

if [[ -f $samples/sample.tbl && -f $samples/sample.bmp ]]; then
    cp "$samples/sample.tbl" sample.tbl
    cp "$samples/sample.bmp" sample.bin
    cases+=(sample)
else
    echo "windows_equivalence: note: samples/sample.tbl or sample.bmp missing, not compared" >&2
fi

"$make_case" "${TQ_SEED:-1}" "${TQ_CASES:-300}" . >cases.txt
while read -r name _; do
    cases+=("$name")
done <cases.txt

# Host runs, one process each: they are cheap.
for c in "${cases[@]}"; do
    set +e
    "$host" "$c.tbl" "$c.bin" "$c.host.out" >"$c.host.txt" 2>"$c.host.err"
    echo $? >"$c.host.rc"
    set -e
done

# Windows runs: the cases dealt out to TQ_JOBS (default 8) cmd.exe batches
# that run side by side. ERRORLEVEL is signed there: -1, not 255.
cp "$win" encoder.exe
jobs=${TQ_JOBS:-8}
for ((j = 0; j < jobs; j++)); do
    echo '@echo off' >"batch$j.bat"
done
for i in "${!cases[@]}"; do
    c=${cases[$i]}
    {
        echo "encoder.exe $c.tbl $c.bin $c.win.out >$c.win.txt 2>$c.win.err"
        echo ">$c.win.rc echo %ERRORLEVEL%"
    } >>"batch$((i % jobs)).bat"
done
for ((j = 0; j < jobs; j++)); do
    sed -i 's/$/\r/' "batch$j.bat"
    $run cmd /c "batch$j.bat" </dev/null >"batch$j.log" 2>&1 &
done
wait

hex() { od -An -v -tx1 "$1" | tr -d ' \n'; }

failures=0
fail() {
    failures=$((failures + 1))
    if [[ $failures -le 20 ]]; then
        echo "windows_equivalence: $1: $2" >&2
    fi
}

crlf=$'\r\n'
crcrlf=$'\r\r\n'
for c in "${cases[@]}"; do
    if [[ ! -f $c.win.rc ]]; then
        fail "$c" "the Windows run did not happen (see $work/batch*.log)"
        continue
    fi
    host_rc=$(<"$c.host.rc")
    win_rc=$(tr -d '\r ' <"$c.win.rc")
    if [[ $host_rc != 0 || $((win_rc & 255)) != "$host_rc" ]]; then
        fail "$c" "exit status host $host_rc, Windows $win_rc"
        continue
    fi
    # Read with a sentinel so that trailing line ends survive $(...).
    host_text=$(cat "$c.host.txt"; echo .)
    win_text=$(cat "$c.win.txt"; echo .)
    host_text=${host_text%.}
    win_text=${win_text%.}
    if [[ ! $host_text =~ ^M31870265:Compression_Ratio:\ [0-9]+\.[0-9]{6}\ %$'\r\n'$ ]]; then
        fail "$c" "host printed $(printf '%q' "$host_text")"
    elif [[ ${host_text%"$crlf"}$crcrlf != "$win_text" ]]; then
        fail "$c" "host printed $(printf '%q' "$host_text"), Windows $(printf '%q' "$win_text")"
    elif ! cmp -s "$c.host.out" "$c.win.out"; then
        fail "$c" "output files differ"
    elif [[ -n ${expected[$c]:-} && $(hex "$c.host.out") != "${expected[$c]}" ]]; then
        fail "$c" "both wrote $(hex "$c.host.out"), expected ${expected[$c]}"
    fi
done

if [[ $failures -gt 0 ]]; then
    echo "windows_equivalence: $failures of ${#cases[@]} cases differ (files in $work)" >&2
    exit 1
fi
echo "windows_equivalence: ${#cases[@]} cases identical on host and Windows"
