#!/usr/bin/env bash
# Builds the store syntax's fuzz target with clang (libFuzzer, ASan, UBSan) and runs it for the
# given number of seconds (default 60) from a few seed files.
# Usage: fuzz/store/run.sh [seconds]
set -euo pipefail

seconds="${1:-60}"
repo="$(cd "$(dirname "$0")/../.." && pwd)"
work="${FUZZ_BUILD_DIR:-$repo/build-fuzz}/store"
mkdir -p "$work/seeds" "$work/corpus" "$work/crashes"

clang=""
for candidate in clang++ clang++-16 clang++-15 clang++-14; do
  if command -v "$candidate" >/dev/null; then clang="$candidate"; break; fi
done
if [ -z "$clang" ]; then
  echo "clang is missing: apt-get install -y clang-14 libclang-rt-14-dev" >&2
  exit 1
fi

"$clang" -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=undefined \
  -I"$repo/src" $(pkg-config --cflags Qt6Core) \
  "$repo/fuzz/store/regedit_fuzzer.cpp" "$repo/src/platform/store/RegeditFormat.cpp" \
  "$repo/src/platform/store/RegistryDocument.cpp" \
  $(pkg-config --libs Qt6Core) -o "$work/regedit_fuzzer"

printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Korvane\\Dyrafold]\n"LastPathUsed1"="/home/a \\"b\\" \\\\c\\n"\n"DirStyle1"=dword:00000003\n@="d"\n\n[HKEY_CURRENT_USER\\Software\\Korvane\\Dyrafold\\ListMasks]\n"H0"="*.*"\n' \
  > "$work/seeds/program.reg"
printf 'REGEDIT4\r\n; comment\r\n[HKEY_CURRENT_USER\\A]\r\n"bin"=hex:01,02,\\\r\n  03\r\n"n"=DWORD:1f\r\n' \
  > "$work/seeds/editor.reg"

cd "$work"
exec ./regedit_fuzzer -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 \
  -timeout=10 -artifact_prefix="$work/crashes/" -print_final_stats=1 \
  corpus seeds 2>&1
