#!/usr/bin/env bash
# Copy benchmark: the file-operation engine against cp -r on the same data, in the same run.
# Builds copy_bench (Release) in build-bench, makes a tree of many small files and
# one large file under /tmp, then times both copies several times, alternating which goes
# first, and prints the medians. Page caches cannot be dropped here, so both are warmed the
# same way: one untimed round each, and a sync before every timed copy.
#
# Environment: RUNS (timed rounds, default 5), FILES (default 5000), LARGE_MIB (default 512).
# The last line is: copy: ours X s, cp -r Y s, ratio R
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build="$root/build-bench"  # one Release tree for every benchmark
runs=${RUNS:-5}
files=${FILES:-5000}
large_mib=${LARGE_MIB:-512}

echo "building copy_bench in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" copy_bench >/dev/null
bench="$build/bin/copy_bench"

data=$(mktemp -d /tmp/dyrafold-copy-bench.XXXXXX)
trap 'rm -rf "$data"' EXIT
mkdir "$data/src"
echo "making $files small files and one file of $large_mib MiB in $data"
"$bench" --make-data "$data/src" "$files" "$large_mib"

now() { date +%s.%N; }

# Times one copy into a fresh folder; prints the seconds.
copy_ours() {
    rm -rf "$data/ours" && mkdir "$data/ours" && sync
    local start end
    start=$(now)
    "$bench" "$data/src/tree" "$data/src/large.bin" "$data/ours"
    end=$(now)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}
copy_cp() {
    rm -rf "$data/cp" && mkdir "$data/cp" && sync
    local start end
    start=$(now)
    cp -r "$data/src/tree" "$data/src/large.bin" "$data/cp/"
    end=$(now)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "warming up"
copy_ours >/dev/null
copy_cp >/dev/null
# The two copies must be the same before their times mean anything.
diff -r "$data/ours" "$data/cp" >/dev/null || { echo "the copies differ" >&2; exit 1; }

ours_times=()
cp_times=()
for ((i = 1; i <= runs; i++)); do
    if ((i % 2)); then
        o=$(copy_ours); c=$(copy_cp)
    else
        c=$(copy_cp); o=$(copy_ours)
    fi
    ours_times+=("$o")
    cp_times+=("$c")
    printf 'round %d: ours %.3f s, cp -r %.3f s\n' "$i" "$o" "$c"
done

ours=$(printf '%s\n' "${ours_times[@]}" | median)
theirs=$(printf '%s\n' "${cp_times[@]}" | median)
ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.6f\n", a / b }')
printf 'medians of %d rounds over %d files and %d MiB\n' "$runs" "$files" "$large_mib"
printf 'copy: ours %.3f s, cp -r %.3f s, ratio %.2f\n' "$ours" "$theirs" "$ratio"
