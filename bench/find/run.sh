#!/usr/bin/env bash
# Find benchmark: the find window's search and the properties window's folder count against
# find(1) and grep(1) on the same tree, in the same run. Builds find_bench (Release)
# in build-bench, makes a tree of small files under /tmp, warms the page cache with
# one untimed round of each, then times each pair several times, alternating which goes
# first, and prints the medians. Each pair must agree on what it found.
#
# Environment: RUNS (timed rounds, default 5), FOLDERS (default 400), FILES (per folder,
# default 100).
# The last lines are: <what>: ours X s, <tool> Y s, ratio R
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../support/build.sh"
runs=${RUNS:-5}
folders=${FOLDERS:-400}
files=${FILES:-100}

build_bench find_bench

data=$(mktemp -d /tmp/dyrafold-find-bench.XXXXXX)
trap 'rm -rf "$data"' EXIT
echo "making $folders folders of $files files in $data"
"$bench" make "$data" "$folders" "$files"

now() { date +%s.%N; }
# Runs a command, keeping its output in $data/out; prints the seconds.
timed() {
    local start end
    start=$(now)
    "$@" >"$data/out"
    end=$(now)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ours_names() { "$bench" names "$data" '*.h;*.txt'; }
# Each result shows its size and date, so find prints them too (a stat per match).
find_names() { find "$data" -mindepth 1 \( -iname '*.h' -o -iname '*.txt' \) -printf '%s %T@\n' | wc -l; }
ours_text() { "$bench" text "$data" needle; }
grep_text() { grep -rlF needle "$data" | wc -l; }
ours_count() { "$bench" count "$data" | cut -d' ' -f3; }
find_count() { find "$data" -mindepth 1 ! -type d -printf '%s\n' | awk '{ s += $1 } END { print s }'; }

results=()
compare() { # label ours theirs tool
    local label=$1 ours=$2 theirs=$3 tool=$4
    timed "$ours" >/dev/null
    local a; a=$(cat "$data/out")
    timed "$theirs" >/dev/null
    local b; b=$(cat "$data/out")
    if [[ "$a" != "$b" ]]; then
        echo "$label: ours found $a, $tool found $b" >&2
        exit 1
    fi
    local ours_times=() their_times=() o t
    for ((i = 1; i <= runs; i++)); do
        if ((i % 2)); then
            o=$(timed "$ours"); t=$(timed "$theirs")
        else
            t=$(timed "$theirs"); o=$(timed "$ours")
        fi
        ours_times+=("$o")
        their_times+=("$t")
    done
    o=$(printf '%s\n' "${ours_times[@]}" | median)
    t=$(printf '%s\n' "${their_times[@]}" | median)
    results+=("$(awk -v l="$label" -v o="$o" -v t="$t" -v tool="$tool" \
        'BEGIN { printf "%s: ours %.3f s, %s %.3f s, ratio %.2f", l, o, tool, t, o / t }')")
}

compare "names" ours_names find_names "find -iname -printf"
compare "text" ours_text grep_text "grep -rlF"
compare "count" ours_count find_count "find -printf %s"

printf 'medians of %d rounds over %d folders of %d files\n' "$runs" "$folders" "$files"
printf '%s\n' "${results[@]}"
