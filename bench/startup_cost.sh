#!/usr/bin/env bash
# What start-up costs beyond the processor clock measurement (which waits
# at least 100 ms by design): the usage run of the encoder, which builds and
# tears down every global and prints the two lines, beside a C++ program of
# ours that does nothing at start-up (tq_make_sample's usage), and the time
# of each start-up step as the start-up probe measures it in-process.
#
#   bench/startup_cost.sh [BUILD_DIR]    default build/release (tests built)
#   TQ_RUNS  timed runs per command (default 30)
set -euo pipefail
cd "$(dirname "$0")/.."
. testing/private_win32.sh

bin=${1:-build/release}/bin
runs=${TQ_RUNS:-30}
command -v hyperfine >/dev/null || { echo "startup_cost.sh: needs hyperfine" >&2; exit 2; }
for exe in M31870265_Kodr tq_make_sample startup_probe; do
    [ -x "$bin/$exe" ] || { echo "startup_cost.sh: $bin/$exe missing" >&2; exit 2; }
done

echo "processors: $(nproc)"
# -i: both usage runs exit with a non-zero status by design.
hyperfine -N -i --style basic --warmup 3 --runs "$runs" "$bin/M31870265_Kodr" "$bin/tq_make_sample"
echo
echo "in-process, per step (the median run of five):"
for _ in 1 2 3 4 5; do
    "$bin/startup_probe" --times | awk '/^all steps/ { print $(NF - 1) }'
done | sort -n | sed -n 3p | awk '{ printf "  all steps but the clock measurement: %s us\n", $1 }'
"$bin/startup_probe" --times | grep '^step'
