#!/usr/bin/env bash
# A held arrow key through 200 JPEGs of 4000 x 3000 with the preview on, through the real main
# window offscreen: the CPU the process spends for the preview (preview on less preview off)
# against the CPU of decoding the last picture once, with the CPU of decoding every picture
# passed over (what the preview did before) and the time from a click to its picture above.
# The pictures are hard links of one photo: the same decode each, in the page cache.
# Usage: bench/preview-arrowing/run.sh   (PICTURES=n, default 200; INTERVAL=ms between key
# presses, default 33, a desktop's auto-repeat)
# Last line: preview-arrowing: ours X s, last picture decoded once Y s, ratio R
set -euo pipefail

repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="$repo/build-bench" # one Release tree for every benchmark
pictures="${PICTURES:-200}"
interval="${INTERVAL:-33}"

convert="$(command -v convert-im6.q16 || command -v convert || true)"
[[ -n "$convert" ]] || { echo "ImageMagick's convert is missing (scripts/install-deps)" >&2; exit 1; }

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" arrowing_bench dyrafold_pcx dyrafold_help >/dev/null

work="$(mktemp -d /tmp/dyrafold-arrowing.XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pictures" "$work/home" "$work/config" "$work/data" "$work/cache" "$work/state" \
  "$work/runtime"
chmod 700 "$work/runtime"
# A photo-like picture: smooth colour with grain, quality 90.
"$convert" -size 4000x3000 gradient:'#203060'-'#e0a040' -attenuate 0.5 +noise Gaussian \
  -quality 90 "$work/photo.jpg"
for ((i = 0; i < pictures; ++i)); do
  ln "$work/photo.jpg" "$work/pictures/$(printf 'p%04d.jpg' "$i")"
done

HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/runtime" \
  QT_QPA_PLATFORM=offscreen \
  "$build/bin/arrowing_bench" "$work/pictures" "$interval" 2> >(grep -v propagateSizeHints >&2)
