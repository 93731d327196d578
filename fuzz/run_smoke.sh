#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for a short time, all at
# once, each on a scratch corpus grown from its committed seeds. A crash, a
# leak, a sanitizer report, a failed check or a hang fails the run; the input
# that did it is kept under build/fuzz/smoke/<target>/.
# Usage: fuzz/run_smoke.sh [SECONDS]  (per target; default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
. testing/private_win32.sh

seconds=${1:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

work=build/fuzz/smoke
rm -rf "$work"

# target, largest input in bytes, dictionary
targets=(
    "load_table_fuzzer 16384 fuzz/table.dict"
    "reader_fuzzer 16384 fuzz/table.dict"
    "expr_fuzzer 256 fuzz/table.dict"
    "encode_fuzzer 8192 -"
    "record_fuzzer 1024 -"
    "mesh_chunk_fuzzer 4096 -"
    "particle_fuzzer 4096 -"
    "decode_fuzzer 8198 -"
)

names=()
pids=()
for entry in "${targets[@]}"; do
    read -r name max_len dict <<<"$entry"
    dir=$work/$name
    mkdir -p "$dir/corpus"
    options=(-max_total_time="$seconds" -max_len="$max_len" -timeout=60 -rss_limit_mb=2048
        -print_final_stats=1 -artifact_prefix="$dir/")
    [ "$dict" = - ] || options+=(-dict="$dict")
    echo "== fuzz: $name for $seconds s"
    # New inputs go to the first corpus directory; the seeds stay as committed.
    "build/fuzz/bin/$name" "${options[@]}" "$dir/corpus" "fuzz/corpus/$name" >"$dir/log" 2>&1 &
    names+=("$name")
    pids+=($!)
done

failed=()
for i in "${!pids[@]}"; do
    name=${names[$i]}
    if wait "${pids[$i]}"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name/log")
        echo "ok: $name, ${runs:-?} runs"
    else
        echo "FAIL: $name (log and input in $work/$name):"
        tail -n 40 "$work/$name/log"
        failed+=("$name")
    fi
done
[ ${#failed[@]} = 0 ] || {
    echo "fuzz targets failed: ${failed[*]}" >&2
    exit 1
}
echo "== all fuzz targets ran clean for $seconds s each"
