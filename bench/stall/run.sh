#!/usr/bin/env bash
# Stall benchmark: the longest stall of the user-interface thread (a 5 ms timer's largest gap)
# while a shown list loads a folder of 1,000,000 entries (details and large icons) and while
# another process makes 100,000 files in a shown folder; and the time until the first screen
# of rows of the big folder is painted. Builds stall_bench (Release) in build-bench and makes
# the folders under /tmp.
#
# Environment: COUNT (entries of the big folder, default 1000000), CREATED (default 100000).
# The last lines are: first screen: ours X s, goal 0.100 s, ratio R
#                     stall: ours X s, goal 0.050 s, ratio R
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../support/build.sh"
count=${COUNT:-1000000}
created=${CREATED:-100000}

build_bench stall_bench

data=$(mktemp -d /tmp/dyrafold-stall-bench.XXXXXX)
trap 'rm -rf "$data"' EXIT
mkdir "$data/big" "$data/empty"
echo "making $count entries in $data/big"
"$bench" create "$data/big" "$count"
"$bench" run "$data/big" "$count" "$data/empty" "$created"
