#!/usr/bin/env bash
# Fails when a file of a layer includes a header from a layer above its own:
# winapi < core < platform < particles < engine < app < tools. Benchmarks,
# fuzzers, tests and examples stand above all of them and may include
# anything. The two upward uses below are how the framework is built (the
# reader's file, the notice's sender); any other one is reported as
# FILE:LINE.
# Usage: IncludesPointDown.sh SOURCE_ROOT
set -euo pipefail
root=${1:?usage: IncludesPointDown.sh SOURCE_ROOT}
cd "$root"

layers=(winapi core platform particles engine app tools)
# Folders no layer may reach into.
above_all=(bench fuzz tests testing examples)

# FILE HEADER pairs.
allowed=(
    "core/Reader.cpp engine/File.h"  # the reader opens its file through tqFile
    "core/Debug.cpp engine/IFace.h"  # a notice names the application window as its sender
)

declare -A rank
for i in "${!layers[@]}"; do
    rank[${layers[$i]}]=$i
done
for dir in "${above_all[@]}"; do
    rank[$dir]=${#layers[@]}
done

checked=0
bad=0
while IFS= read -r -d '' file; do
    checked=$((checked + 1))
    own=${file%%/*}
    line=0
    while IFS= read -r text; do
        line=$((line + 1))
        [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^/\"]+)/([^\"]*)\" ]] || continue
        dir=${BASH_REMATCH[1]}
        header="$dir/${BASH_REMATCH[2]}"
        [[ -n ${rank[$dir]+set} ]] || continue
        ((rank[$dir] > rank[$own])) || continue
        for pair in "${allowed[@]}"; do
            [[ $pair == "$file $header" ]] && continue 2
        done
        echo "$file:$line: includes $header from a layer above $own/" >&2
        bad=$((bad + 1))
    done <"$file"
done < <(find "${layers[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

# A tree that is not found must not pass as a clean one.
if ((checked == 0)); then
    echo "no sources found under $root" >&2
    exit 2
fi
if ((bad > 0)); then
    echo "$bad include(s) point up a layer" >&2
    exit 1
fi
echo "includes point down in all $checked files"
