#!/usr/bin/env bash
# Status-line benchmark: select all and leave the list in a folder of 100,000 and one of
# 1,000,000 entries, through the real main window (offscreen). Prints the longest stall of
# the user-interface thread (the largest gap of a 5 ms timer) next to one stat per file of
# the folder by its full path, measured in the same run. Builds status_bench (Release) in
# build-bench and makes the folders under /tmp (files of mixed sizes without data blocks).
#
# Environment: ROUNDS (select all and leave, each round; default 3), COUNTS (default
# "100000 1000000"), VIEWER=1 (the picture preview on, which each click and key also asks).
# The last line is: status: ours X s, per-file stat Y s, ratio R (the 1,000,000 folder, or
# the last of COUNTS).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../support/build.sh"
rounds=${ROUNDS:-3}
counts=${COUNTS:-"100000 1000000"}

build_bench status_bench

data=$(mktemp -d /tmp/dyrafold-status-bench.XXXXXX)
trap 'rm -rf "$data"' EXIT
last=""
for count in $counts; do
    mkdir "$data/$count"
    echo "making $count entries in $data/$count"
    "$bench" make "$data/$count" "$count"
    "$bench" run "$data/$count" "$rounds" | tee "$data/out"
    last=$(tail -n 1 "$data/out")
    rm -rf "${data:?}/$count"
done
echo "${last/status [0-9]*:/status:}"
