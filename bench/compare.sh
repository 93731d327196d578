#!/usr/bin/env bash
# Runs benchmark binaries in turn, whole processes, ROUNDS times, and prints
# each benchmark's best rate (GiB/s of input) per binary. On a machine whose
# speed drifts (a shared VM) taking turns keeps the drift out of the
# comparison, and the best of several rounds keeps out the slow moments.
#
#   bench/compare.sh FILTER ROUNDS BINARY [BINARY...]
#   TQ_CPUS   processors to run on (taskset -c list; default: all), e.g. 5
#             to pin one-thread runs
#   TQ_ARGS   further arguments for every binary (e.g. --tq_corpus=DIR)
set -euo pipefail
if (($# < 3)); then
    echo "usage: compare.sh FILTER ROUNDS BINARY [BINARY...]" >&2
    exit 2
fi
filter=$1
rounds=$2
shift 2
pin=()
if [[ -n ${TQ_CPUS:-} ]]; then
    pin=(taskset -c "$TQ_CPUS")
fi
rates=$(mktemp)
. "$(dirname "$0")/../testing/private_win32.sh"
trap 'rm -f "$rates"; tq_private_win32_cleanup' EXIT
for ((round = 0; round < rounds; ++round)); do
    for binary in "$@"; do
        # shellcheck disable=SC2086
        "${pin[@]}" "$binary" --benchmark_filter="$filter" --benchmark_min_time=0.3 \
            --benchmark_format=csv ${TQ_ARGS:-} 2>/dev/null |
            awk -F, -v b="$binary" '/^"/ && !/^"name"/ { gsub(/"/, "", $1); print b "\t" $1 "\t" $6 }' \
                >>"$rates"
    done
done
awk -F'\t' -v n=$# '
    !($2 in seen) { seen[$2] = 1; order[++rows] = $2 }
    !($1 in col) { col[$1] = ++cols; name[cols] = $1 }
    { r = $3 / 2^30; if (r > best[$1, $2]) best[$1, $2] = r }
    END {
        printf "%-48s", "benchmark (best GiB/s)"
        for (c = 1; c <= cols; ++c) { m = split(name[c], p, "/"); printf "%14s", substr(p[m], 1, 13) }
        print ""
        for (i = 1; i <= rows; ++i) {
            printf "%-48s", order[i]
            for (c = 1; c <= cols; ++c) printf "%14.3f", best[name[c], order[i]]
            print ""
        }
    }' "$rates"
