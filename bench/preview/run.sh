#!/usr/bin/env bash
# Preview of a 4000 x 3000 JPEG, like for like: a whole process of ours that decodes it as the
# image view does for a 250 x 190 preview (libjpeg scaling by 1/8, then a smooth scale to the
# view) and writes the picture, against djpeg decoding at 1/8 and ImageMagick making the
# thumbnail with the same decoder hint. Runs alternated, the median of each; the picture is in
# the page cache for all three. The view's own call timed inside one process is shown too.
# Usage: bench/preview/run.sh   (RUNS=n runs of each, default 9)
# Last line: preview: ours X s, djpeg Y s, ratio R   (R = X / Y)
set -euo pipefail

repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="$repo/build-bench" # one Release tree for every benchmark
runs="${RUNS:-9}"
width=250
height=190

# The real programs, so that no wrapper script earlier on PATH is timed with them.
convert="$(command -v convert-im6.q16 || command -v convert || true)"
[[ -n "$convert" ]] || { echo "ImageMagick's convert is missing (scripts/install-deps)" >&2; exit 1; }
djpeg="$(command -v djpeg || true)"
[[ -n "$djpeg" ]] || { echo "djpeg is missing (scripts/install-deps: libjpeg-turbo-progs)" >&2; exit 1; }

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" preview_bench >/dev/null
bench="$build/bin/preview_bench"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A photo-like picture: smooth colour with grain, quality 90.
"$convert" -size 4000x3000 gradient:'#203060'-'#e0a040' -attenuate 0.5 +noise Gaussian \
  -quality 90 "$work/photo.jpg"

ours() { "$bench" "$work/photo.jpg" "$width" "$height" "$work/ours.png"; }
djpeg_scaled() { "$djpeg" -scale 1/8 -outfile "$work/djpeg.ppm" "$work/photo.jpg"; }
# ImageMagick's usual thumbnail: the decoder asked for twice the thumbnail's size.
convert_thumbnail() {
  "$convert" -define jpeg:size=$((2 * width))x$((2 * height)) "$work/photo.jpg" \
    -thumbnail "${width}x${height}" "$work/convert.png"
}

# Seconds one command takes, with no process of the shell's own in the timed span.
timed() {
  local start=$EPOCHREALTIME
  "$@"
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One untimed round of each, then the timed ones, the order turning round each time.
ours && djpeg_scaled && convert_thumbnail
commands=(ours djpeg_scaled convert_thumbnail)
for ((i = 0; i < runs; ++i)); do
  for ((j = 0; j < 3; ++j)); do
    command=${commands[$(((i + j) % 3))]}
    timed "$command" >>"$work/$command.times"
  done
done
t_ours=$(median <"$work/ours.times")
t_djpeg=$(median <"$work/djpeg_scaled.times")
t_convert=$(median <"$work/convert_thumbnail.times")
in_process=$("$bench" --in-process "$work/photo.jpg" "$width" "$height" "$runs")

echo "preview of a 4000x3000 JPEG for ${width}x${height}, median of $runs alternated runs"
awk -v x="$in_process" 'BEGIN { printf "preview: the view'"'"'s decode alone, inside a process: %.3f s\n", x }'
awk -v x="$t_ours" -v y="$t_convert" \
  'BEGIN { printf "preview: ours %.3f s, convert -thumbnail %.3f s, ratio %.2f\n", x, y, x / y }'
awk -v x="$t_ours" -v y="$t_djpeg" \
  'BEGIN { printf "preview: ours %.3f s, djpeg %.3f s, ratio %.2f\n", x, y, x / y }'
