#!/usr/bin/env bash
# Preview of a 4000 x 3000 JPEG: the image view's decode for a 250 x 190 preview against
# ImageMagick making a thumbnail of the same size, timed in the same run, median of several.
# Usage: bench/preview/run.sh   (RUNS=n for the number of runs of each, default 7)
# Last line: preview 4000x3000: ours X s, convert Y s, ratio R   (R = X / Y)
set -euo pipefail

repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="$repo/build-bench"  # one Release tree for every benchmark
runs="${RUNS:-7}"

# ImageMagick's own program: Debian's binary when there, so that no wrapper script earlier on
# PATH is timed with it.
convert="$(command -v convert-im6.q16 || command -v convert || true)"
[[ -n "$convert" ]] || { echo "ImageMagick's convert is missing" >&2; exit 1; }

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" preview_bench >/dev/null
bench="$build/bin/preview_bench"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A photo-like picture: smooth colour with grain, quality 90.
"$convert" -size 4000x3000 gradient:'#203060'-'#e0a040' -attenuate 0.5 +noise Gaussian \
  -quality 90 "$work/photo.jpg"

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

ours="$("$bench" "$work/photo.jpg" 250 190 "$runs")"

# The command timed is the plain one a user would type:
#   convert photo.jpg -thumbnail 250x190 thumb.png
theirs="$(for _ in $(seq "$runs"); do
  start=$(date +%s.%N)
  "$convert" "$work/photo.jpg" -thumbnail 250x190 "$work/thumb.png"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
done | median)"

awk -v x="$ours" -v y="$theirs" \
  'BEGIN { printf "preview 4000x3000: ours %.3f s, convert %.3f s, ratio %.2f\n", x, y, x / y }'
