#!/usr/bin/env bash
# Whole-process figures for the encoder on a 256 MiB text input: wall time
# beside a plain `cp` of the same file (hyperfine), peak memory
# (/usr/bin/time -v), and Encode's own time on the same bytes (the
# benchmark generates the identical input and table). Every run of the
# program starts with the processor clock measurement (at least 100 ms);
# a run that only prints the usage lines times that start-up, and the
# budget is for the time beyond it.
#
#   bench/whole_run.sh [BUILD_DIR]     default build/bench (the `bench` preset)
#   TQ_MIB   input size in MiB (default 256)
#   TQ_RUNS  timed runs per command (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/bench}
bin=$build/bin
mib=${TQ_MIB:-256}
runs=${TQ_RUNS:-10}
data=build/bench-data
input=$data/text-${mib}m.bin
table=$data/text-${mib}m.tbl
out=$data/text-${mib}m.huf
copy=$data/text-${mib}m.copy
for tool in hyperfine jq /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "whole_run.sh: needs $tool" >&2; exit 2; }
done
for exe in M31870265_Kodr tq_make_sample tq_make_hufftable tq_bench_encode; do
    [ -x "$bin/$exe" ] || { echo "whole_run.sh: $bin/$exe missing; build the bench preset" >&2; exit 2; }
done

mkdir -p "$data"
[ -f "$input" ] || "$bin/tq_make_sample" text "$input" $((mib << 20))
[ -f "$table" ] || "$bin/tq_make_hufftable" "$input" "$table"
cat "$input" >/dev/null # both commands read it from the page cache

# Every timed run starts alike: no earlier output to replace and no dirty
# pages of earlier runs being written back meanwhile. -i because the
# start-up run prints the usage lines and exits with -1 by design; the
# encoder run's output is checked below.
json=$data/whole_run.json
hyperfine -N -i --style basic --warmup 2 --runs "$runs" \
    --prepare "sh -c 'rm -f $out $copy; sync'" --export-json "$json" \
    "$bin/M31870265_Kodr $table $input $out" "cp $input $copy" "$bin/M31870265_Kodr"

rm -f "$out"
sync
peak_kib=$(/usr/bin/time -v "$bin/M31870265_Kodr" "$table" "$input" "$out" 2>&1 >/dev/null |
    awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }')
out_bytes=$(stat -c %s "$out")
rm -f "$out" "$copy"

# Encode with its buffer reused between iterations, and with a fresh one
# each time (first-touch page faults included, as in the program).
bench_json=$data/whole_run_encode.json
"$bin/tq_bench_encode" --tq_mib="$mib" --benchmark_filter='^Encode(FreshBuffer)?/text/' \
    --benchmark_format=json >"$bench_json" 2>/dev/null
encode_ms=$(jq '.benchmarks[] | select(.name | startswith("Encode/")) | .real_time' "$bench_json")
fresh_ms=$(jq '.benchmarks[] | select(.name | startswith("EncodeFresh")) | .real_time' "$bench_json")

# Medians: other work on the machine shows up as outliers, not as a shift.
run_ms=$(jq '.results[0].median * 1000' "$json")
run_mean=$(jq '.results[0].mean * 1000' "$json")
run_min=$(jq '.results[0].min * 1000' "$json")
cp_ms=$(jq '.results[1].median * 1000' "$json")
startup_ms=$(jq '.results[2].median * 1000' "$json")
awk -v mib="$mib" -v run="$run_ms" -v mean="$run_mean" -v min="$run_min" -v cp="$cp_ms" \
    -v enc="$encode_ms" -v fresh="$fresh_ms" -v startup="$startup_ms" -v peak="$peak_kib" -v outb="$out_bytes" 'BEGIN {
    budget = 1.5 * enc + cp
    beyond = run - startup
    printf "\nwhole run, %d MiB text input -> %.1f MiB output\n", mib, outb / 1048576
    printf "  encoder run      %7.1f ms  (median; mean %.1f, min %.1f)\n", run, mean, min
    printf "  start-up alone   %7.1f ms  (median; the usage run: clock measurement and globals)\n", startup
    printf "  run - start-up   %7.1f ms\n", beyond
    printf "  cp of the input  %7.1f ms  (median)\n", cp
    printf "  Encode alone     %7.1f ms  (benchmark, same bytes; %.1f ms with a fresh buffer)\n",
        enc, fresh
    printf "  1.5 x Encode + cp %6.1f ms  -> run - start-up is %s (%.2f of it; %.2f with the fresh figure)\n",
        budget, beyond <= budget ? "within" : "OVER", beyond / budget, beyond / (1.5 * fresh + cp)
    printf "  peak memory      %7.1f MiB (%.2f x the input)\n", peak / 1024, peak / 1024 / mib
}'
