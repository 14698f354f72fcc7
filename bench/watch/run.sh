#!/usr/bin/env bash
# Watch benchmark: one file made in a folder of 100,000 and of 1,000,000 entries that a list
# shows; the time until the list's model has it and the CPU it costs, against a full fill of
# the same folder by a fresh list, in the same run. Builds watch_bench (Release) in
# build-bench and makes the folders under /tmp.
#
# Environment: RUNS (new files per folder, default 5), COUNTS (default "100000 1000000").
# The lines "watch N time|cpu: ours X s, full fill Y s, ratio R" give each figure; the last
# line repeats the largest ratio: watch: ours X s, full fill Y s, ratio R
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../support/build.sh"
runs=${RUNS:-5}
counts=${COUNTS:-100000 1000000}

build_bench watch_bench

data=$(mktemp -d /tmp/dyrafold-watch-bench.XXXXXX)
trap 'rm -rf "$data"' EXIT
out="$data/figures"
for count in $counts; do
    mkdir "$data/$count"
    echo "making $count entries in $data/$count"
    "$bench" create "$data/$count" "$count"
    "$bench" run "$data/$count" "$count" "$runs" | tee -a "$out"
    rm -rf "${data:?}/$count"
done
grep -E '^watch [0-9]+ (time|cpu):' "$out" | sort -t' ' -k12 -g | tail -n 1 |
    sed -E 's/^watch ([0-9]+) (time|cpu): (.*)$/largest ratio: \1 entries, \2\nwatch: \3/'
