#!/usr/bin/env bash
# Copy benchmark: the file-operation engine against cp on the same data, in the same run.
# Builds copy_bench (Release) in build-bench, makes a tree of many small files and
# one large file under /tmp, then times copies several times, alternating which goes first,
# and prints the medians: against cp -r, against cp -a (which keeps times, modes and
# attributes, as ours does) onto a second file system (/dev/shm) and onto the same one. Every
# copy ends with sync -f of its target, inside the time. Page caches cannot be dropped here, so
# both are warmed the same way: one untimed round each, and a sync before every timed copy.
#
# Environment: RUNS (timed rounds, default 5), FILES (default 5000), LARGE_MIB (default 512).
# The last line is: copy: ours X s, cp -a Y s, ratio R
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../support/build.sh"
runs=${RUNS:-5}
files=${FILES:-5000}
large_mib=${LARGE_MIB:-512}

build_bench copy_bench

data=$(mktemp -d /tmp/dyrafold-copy-bench.XXXXXX)
trap 'rm -rf "$data"' EXIT
mkdir "$data/src"
echo "making $files small files and one file of $large_mib MiB in $data"
"$bench" --make-data "$data/src" "$files" "$large_mib"

now() { date +%s.%N; }

# Times one copy into a fresh folder under $2, the target written to disk (sync -f) before
# the clock stops, as our engine does before it reports a move done; prints the seconds.
# $1: ours, cp-a or cp-r.
copy_once() {
    local how=$1 under=$2 out="$2/$1"
    rm -rf "$out" && mkdir "$out" && sync
    local start end
    start=$(now)
    case $how in
    ours) "$bench" "$data/src/tree" "$data/src/large.bin" "$out" ;;
    cp-a) cp -a "$data/src/tree" "$data/src/large.bin" "$out/" ;;
    cp-r) cp -r "$data/src/tree" "$data/src/large.bin" "$out/" ;;
    esac
    sync -f "$out"
    end=$(now)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Rounds of ours against one reference into folders under $2, alternating which goes first;
# sets ours and theirs to the medians.
compare() {
    local ref=$1 under=$2 i o c
    copy_once ours "$under" >/dev/null
    copy_once "$ref" "$under" >/dev/null
    # The two copies must be the same, times and modes included, before their times mean
    # anything.
    diff -r "$under/ours" "$under/$ref" >/dev/null || { echo "the copies differ" >&2; exit 1; }
    if [[ $ref == cp-a ]]; then
        (cd "$under/ours" && find . -mindepth 1 -printf '%P %m %T@\n' | sort) >"$data/ours.meta"
        (cd "$under/$ref" && find . -mindepth 1 -printf '%P %m %T@\n' | sort) >"$data/ref.meta"
        cmp -s "$data/ours.meta" "$data/ref.meta" || { echo "modes or times differ" >&2; exit 1; }
    fi
    local ours_times=() ref_times=()
    for ((i = 1; i <= runs; i++)); do
        if ((i % 2)); then
            o=$(copy_once ours "$under"); c=$(copy_once "$ref" "$under")
        else
            c=$(copy_once "$ref" "$under"); o=$(copy_once ours "$under")
        fi
        ours_times+=("$o")
        ref_times+=("$c")
        printf '  round %d: ours %.3f s, %s %.3f s\n' "$i" "$o" "${ref/-/ -}" "$c"
    done
    ours=$(printf '%s\n' "${ours_times[@]}" | median)
    theirs=$(printf '%s\n' "${ref_times[@]}" | median)
    rm -rf "$under/ours" "$under/$ref"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f\n", a / b }'; }

# A second file system: a tmpfs (/dev/shm) when the data is not on one already.
other=""
if [[ -d /dev/shm && -w /dev/shm && $(stat -c %d /dev/shm) != $(stat -c %d "$data") ]]; then
    other=$(mktemp -d /dev/shm/dyrafold-copy-bench.XXXXXX)
    trap 'rm -rf "$data" "$other"' EXIT
fi

echo "medians of $runs rounds over $files files and $large_mib MiB, each ending with sync -f"
echo "cp -r, same file system:"
compare cp-r "$data"
printf 'copy: ours %.3f s, cp -r %.3f s, ratio %s\n' "$ours" "$theirs" "$(ratio "$ours" "$theirs")"
if [[ -n $other ]]; then
    echo "cp -a, onto another file system ($other):"
    compare cp-a "$other"
    printf 'copy to another file system: ours %.3f s, cp -a %.3f s, ratio %s\n' "$ours" "$theirs" \
        "$(ratio "$ours" "$theirs")"
fi
echo "cp -a, same file system:"
compare cp-a "$data"
printf 'copy: ours %.3f s, cp -a %.3f s, ratio %s\n' "$ours" "$theirs" "$(ratio "$ours" "$theirs")"
