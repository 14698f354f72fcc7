#!/usr/bin/env bash
# Builds the PCX reader's fuzz target with clang (libFuzzer, ASan, UBSan) and runs it for the
# given number of seconds (default 60) from a small seed corpus that ImageMagick makes here.
# Usage: fuzz/run.sh [seconds]
set -euo pipefail

seconds="${1:-60}"
repo="$(cd "$(dirname "$0")/.." && pwd)"
work="${FUZZ_BUILD_DIR:-$repo/build-fuzz}"
mkdir -p "$work/seeds" "$work/corpus" "$work/crashes"

# Debian's clang with its libFuzzer runtime; installed when missing.
find_clang() {
  for candidate in clang++ clang++-16 clang++-15 clang++-14; do
    if command -v "$candidate" >/dev/null &&
      echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
      "$candidate" -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
      echo "$candidate"
      return
    fi
  done
}
clang="$(find_clang)"
if [ -z "$clang" ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends clang-14 libclang-rt-14-dev
  clang="$(find_clang)"
  [ -n "$clang" ] || { echo "no clang with libFuzzer could be installed" >&2; exit 1; }
fi

"$clang" -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=undefined \
  -I"$repo/src" $(pkg-config --cflags Qt6Gui) \
  "$repo/fuzz/pcx_fuzzer.cpp" "$repo/src/platform/imaging/PcxDecoder.cpp" \
  $(pkg-config --libs Qt6Gui) -o "$work/pcx_fuzzer"

# Seeds: the layouts ImageMagick writes, coded and uncoded, small enough to mutate fast.
if command -v convert >/dev/null; then
  convert -size 23x11 gradient:red-blue "$work/seeds/base.png"
  convert "$work/seeds/base.png" -type TrueColor "$work/seeds/truecolour.pcx"
  convert "$work/seeds/base.png" -type TrueColor -compress none "$work/seeds/uncoded.pcx"
  convert "$work/seeds/base.png" -colors 16 "$work/seeds/palette.gif"
  convert "$work/seeds/palette.gif" "$work/seeds/palette.pcx"
  convert "$work/seeds/base.png" -monochrome "$work/seeds/mono.gif"
  convert "$work/seeds/mono.gif" "$work/seeds/mono.pcx"
  convert "$work/seeds/base.png" -alpha set -channel A -evaluate set 50% +channel \
    "$work/seeds/alpha.pcx"
  rm -f "$work/seeds/"*.png "$work/seeds/"*.gif
else
  echo "ImageMagick's convert is missing; fuzzing from an empty corpus" >&2
fi

cd "$work"
exec ./pcx_fuzzer -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
  -timeout=10 -artifact_prefix="$work/crashes/" -print_final_stats=1 \
  corpus seeds
