#!/usr/bin/env bash
# Whole-process figures for the encoder on a 256 MiB input replacing an
# output that exists already, and for tq_huff_decode --count giving it back:
# wall time beside a plain `cp` of the same (decoded) file over an existing
# copy (hyperfine), peak memory and kernel time (/usr/bin/time -v),
# and Encode's own time on the same bytes and table (the benchmark). The
# real text of the corpus (bench/make_corpus.sh) comes first, the generated
# text after it. Every run of the program starts with the processor clock
# measurement (at least 100 ms); a run that only prints the usage lines
# times that start-up, and the budget is for the time beyond it.
#
#   bench/whole_run.sh [BUILD_DIR]     default build/bench (the `bench` preset)
#   TQ_MIB     input size in MiB (default 256)
#   TQ_RUNS    timed runs per command (default 10)
#   TQ_INPUTS  inputs to time (default "license text"): corpus names, or
#              "text" for the generated text
set -euo pipefail
cd "$(dirname "$0")/.."
. testing/private_win32.sh

build=${1:-build/bench}
bin=$build/bin
mib=${TQ_MIB:-256}
runs=${TQ_RUNS:-10}
inputs=${TQ_INPUTS:-license text}
data=build/bench-data
corpus=$data/corpus
for tool in hyperfine jq /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "whole_run.sh: needs $tool" >&2; exit 2; }
done
for exe in M31870265_Kodr tq_make_sample tq_make_hufftable tq_bench_encode tq_huff_decode; do
    [ -x "$bin/$exe" ] || { echo "whole_run.sh: $bin/$exe missing; build the bench preset" >&2; exit 2; }
done
mkdir -p "$data"
echo "processors: $(nproc)"

whole_run() {
    local kind=$1 input table bench_filter bench_args=()
    if [ "$kind" = text ]; then
        input=$data/text-${mib}m.bin
        table=$data/text-${mib}m.tbl
        [ -f "$input" ] || "$bin/tq_make_sample" text "$input" $((mib << 20))
        [ -f "$table" ] || "$bin/tq_make_hufftable" "$input" "$table"
        bench_filter="^Encode(FreshBuffer|OneThread)?/text(/|$)"
    else
        TQ_MIB=$mib TQ_ONLY=$kind bash bench/make_corpus.sh "$build" "$corpus"
        input=$corpus/$kind-${mib}m.bin
        table=$corpus/$kind-${mib}m.tbl
        bench_filter="^Encode(FreshBuffer|OneThread)?/$kind(/|$)"
        bench_args=(--tq_corpus="$corpus")
    fi
    local out=$input.huf copy=$input.copy
    cat "$input" >/dev/null # both commands read it from the page cache

    # Each command replaces its own earlier result, as a user re-running it
    # would: the output and the copy exist before every timed run. The sync
    # keeps dirty pages of earlier runs from being written back meanwhile.
    # -i because the start-up run prints the usage lines and exits with -1
    # by design; the encoder run's output is checked below.
    "$bin/M31870265_Kodr" "$table" "$input" "$out" >/dev/null
    cp "$input" "$copy"
    local json=$data/whole_run-$kind.json
    hyperfine -N -i --style basic --warmup 2 --runs "$runs" \
        --prepare "sync" --export-json "$json" \
        "$bin/M31870265_Kodr $table $input $out" "cp $input $copy" "$bin/M31870265_Kodr"

    sync
    local peak_kib out_bytes
    peak_kib=$(/usr/bin/time -v "$bin/M31870265_Kodr" "$table" "$input" "$out" 2>&1 >/dev/null |
        awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }')
    out_bytes=$(stat -c %s "$out")

    # The decoder gives the input back from the encoder's output, replacing
    # its own earlier result; cp copies the input (the decoded file) over an
    # existing copy in the same turns.
    local back=$input.back size dec_json=$data/whole_run_decode-$kind.json
    size=$(stat -c %s "$input")
    "$bin/tq_huff_decode" "$table" "$out" "$back" --count "$size"
    cmp -s "$input" "$back" || { echo "whole_run.sh: the decoded file differs from $input" >&2; exit 1; }
    hyperfine -N --style basic --warmup 2 --runs "$runs" --prepare "sync" --export-json "$dec_json" \
        "$bin/tq_huff_decode $table $out $back --count $size" "cp $input $copy"
    sync
    local dec_peak_kib dec_sys dec_user
    read -r dec_peak_kib dec_sys dec_user < <(/usr/bin/time -v "$bin/tq_huff_decode" "$table" "$out" \
        "$back" --count "$size" 2>&1 >/dev/null | awk -F: '
        /Maximum resident set size/ { gsub(/ /, "", $2); peak = $2 }
        /System time/ { gsub(/ /, "", $2); sys = $2 }
        /User time/ { gsub(/ /, "", $2); user = $2 }
        END { print peak, sys, user }')
    local dec_ms dec_cp_ms
    dec_ms=$(jq '.results[0].median * 1000' "$dec_json")
    dec_cp_ms=$(jq '.results[1].median * 1000' "$dec_json")
    rm -f "$out" "$copy" "$back"

    # Encode with its buffer reused between iterations, with a fresh one each
    # time (first-touch page faults included, as in the program), and on one
    # thread.
    local bench_json=$data/whole_run_encode-$kind.json
    "$bin/tq_bench_encode" --tq_mib="$mib" "${bench_args[@]}" --benchmark_filter="$bench_filter" \
        --benchmark_format=json >"$bench_json" 2>/dev/null
    local encode_ms fresh_ms one_ms
    encode_ms=$(jq '.benchmarks[] | select(.name | startswith("Encode/")) | .real_time' "$bench_json")
    fresh_ms=$(jq '.benchmarks[] | select(.name | startswith("EncodeFresh")) | .real_time' "$bench_json")
    one_ms=$(jq '.benchmarks[] | select(.name | startswith("EncodeOneThread")) | .real_time' "$bench_json")

    # Medians: other work on the machine shows up as outliers, not as a shift.
    local run_ms run_mean run_min cp_ms startup_ms
    run_ms=$(jq '.results[0].median * 1000' "$json")
    run_mean=$(jq '.results[0].mean * 1000' "$json")
    run_min=$(jq '.results[0].min * 1000' "$json")
    cp_ms=$(jq '.results[1].median * 1000' "$json")
    startup_ms=$(jq '.results[2].median * 1000' "$json")
    awk -v kind="$kind" -v mib="$mib" -v run="$run_ms" -v mean="$run_mean" -v min="$run_min" \
        -v cp="$cp_ms" -v enc="$encode_ms" -v fresh="$fresh_ms" -v one="$one_ms" \
        -v startup="$startup_ms" -v peak="$peak_kib" -v outb="$out_bytes" 'BEGIN {
        beyond = run - startup
        printf "\nwhole run, %d MiB %s input over an existing output -> %.1f MiB output\n", mib, kind, outb / 1048576
        printf "  encoder run      %7.1f ms  (median; mean %.1f, min %.1f)\n", run, mean, min
        printf "  start-up alone   %7.1f ms  (median; the usage run: clock measurement and globals)\n", startup
        printf "  run - start-up   %7.1f ms\n", beyond
        printf "  cp over a copy   %7.1f ms  (median) -> run - start-up is %s (%.2f of it)\n",
            cp, beyond <= cp ? "within" : "OVER", beyond / cp
        printf "  Encode alone     %7.1f ms  (benchmark, same bytes; %.1f ms with a fresh buffer, %.1f ms on one thread)\n",
            enc, fresh, one
        printf "  peak memory      %7.1f MiB (%.2f x the input)\n", peak / 1024, peak / 1024 / mib
    }'
    awk -v mib="$mib" -v outb="$out_bytes" -v dec="$dec_ms" -v cp="$dec_cp_ms" \
        -v peak="$dec_peak_kib" -v sys="$dec_sys" -v user="$dec_user" 'BEGIN {
        printf "\ntq_huff_decode --count, %.1f MiB encoded -> %d MiB over an existing output\n", outb / 1048576, mib
        printf "  decoder run      %7.1f ms  (median)\n", dec
        printf "  cp over a copy   %7.1f ms  (median, the decoded file) -> %.2f of it\n", cp, dec / cp
        printf "  processor time   %7.2f s user, %.2f s kernel (one run)\n", user, sys
        printf "  peak memory      %7.1f MiB (encoded + decoded: %.1f MiB)\n", peak / 1024, outb / 1048576 + mib
    }'
}

for kind in $inputs; do
    whole_run "$kind"
done
