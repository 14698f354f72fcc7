#!/usr/bin/env bash
# Builds one fuzz target with clang (libFuzzer, ASan, UBSan), makes its seed corpus and runs it
# for the given number of seconds (default 60). The last line sums the run up:
#   fuzz <target>: <runs> runs in <seconds> s, no finding   (or: FINDING, see <file>)
# Usage: fuzz/run.sh pcx|store|trashinfo [seconds]
# FUZZ_BUILD_DIR (default build-fuzz) holds each target's binary, seeds, corpus and findings.
set -euo pipefail

target="${1:-}"
seconds="${2:-60}"
repo="$(cd "$(dirname "$0")/.." && pwd)"
case "$target" in
  pcx | store | trashinfo) ;;
  *) echo "usage: fuzz/run.sh pcx|store|trashinfo [seconds]" >&2; exit 2 ;;
esac
work="${FUZZ_BUILD_DIR:-$repo/build-fuzz}/$target"
rm -rf "$work/seeds"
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

src="$repo/src"
fuzz_compile() { # qt-module sources...
  local module="$1"
  shift
  "$clang" -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined \
    -fno-sanitize-recover=undefined -I"$src" $(pkg-config --cflags "$module") \
    "$@" $(pkg-config --libs "$module") -o "$work/fuzzer"
}

max_len=4096
case "$target" in
  pcx)
    fuzz_compile Qt6Gui "$repo/fuzz/pcx_fuzzer.cpp" "$src/platform/imaging/PcxDecoder.cpp"
    max_len=65536
    # Seeds: the layouts ImageMagick writes, coded and uncoded, small enough to mutate fast.
    if command -v convert >/dev/null; then
      s="$work/seeds"
      convert -size 23x11 gradient:red-blue "$s/base.png"
      convert "$s/base.png" -type TrueColor "$s/truecolour.pcx"
      convert "$s/base.png" -type TrueColor -compress none "$s/uncoded.pcx"
      convert "$s/base.png" -colors 16 "$s/palette.gif"
      convert "$s/palette.gif" "$s/palette.pcx"
      convert "$s/base.png" -colors 200 "$s/palette256.gif"
      convert "$s/palette256.gif" "$s/palette256.pcx"
      convert "$s/base.png" -monochrome "$s/mono.gif"
      convert "$s/mono.gif" "$s/mono.pcx"
      convert "$s/base.png" -alpha set -channel A -evaluate set 50% +channel "$s/alpha.pcx"
      rm -f "$s/"*.png "$s/"*.gif
    else
      echo "ImageMagick's convert is missing; fuzzing from an empty corpus" >&2
    fi
    ;;
  store)
    fuzz_compile Qt6Core "$repo/fuzz/store/regedit_fuzzer.cpp" \
      "$src/platform/store/RegeditFormat.cpp" "$src/platform/store/RegistryDocument.cpp"
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Korvane\\Dyrafold]\n"LastPathUsed1"="/home/a \\"b\\" \\\\c\\n"\n"DirStyle1"=dword:00000003\n@="d"\n\n[HKEY_CURRENT_USER\\Software\\Korvane\\Dyrafold\\ListMasks]\n"H0"="*.*"\n' \
      >"$work/seeds/program.reg"
    printf 'REGEDIT4\r\n; comment\r\n[HKEY_CURRENT_USER\\A]\r\n"bin"=hex:01,02,\\\r\n  03\r\n"n"=DWORD:1f\r\n' \
      >"$work/seeds/editor.reg"
    printf 'REGEDIT4\n\n[-HKEY_CURRENT_USER\\Gone]\n[HKEY_CURRENT_USER\\B]\n"q"="x" ; note\n"e"=-\n' \
      >"$work/seeds/removals.reg"
    ;;
  trashinfo)
    fuzz_compile Qt6Core "$repo/fuzz/trashinfo/trashinfo_fuzzer.cpp" \
      "$src/platform/shell/TrashFolders.cpp" "$src/platform/shell/DirectoryReader.cpp" \
      "$src/platform/shell/NamespaceFiles.cpp" "$src/platform/shell/NamespacePlaces.cpp" \
      "$src/platform/shell/Volumes.cpp" "$src/platform/shell/MountProbes.cpp" \
      "$src/platform/process/Heartbeat.cpp" "$src/platform/process/DetachedWork.cpp"
    printf '[Trash Info]\nPath=/home/u/caf%%E9%%20au%%20lait.txt\nDeletionDate=2024-03-01T10:20:30\n' \
      >"$work/seeds/home.trashinfo"
    printf '[Trash Info]\r\nPath=photos/a%%0Ab%%25c\r\nDeletionDate=2024-03-01T10:20:30\r\n' \
      >"$work/seeds/relative.trashinfo"
    printf '[Trash Info]\nPath=docs/./../..%%2F..%%2Fhome//x\nDeletionDate=2024-03-01T10:20:30\n' \
      >"$work/seeds/escape.trashinfo"
    printf '# note\n[Other]\nPath=/no\n[Trash Info]\nDeletionDate=x\nPath = /x%%zz%%4\nPath=/second\n' \
      >"$work/seeds/odd.trashinfo"
    ;;
esac

cd "$work"
log="$work/last-run.log"
set +e
./fuzzer -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 -timeout=10 \
  -artifact_prefix="$work/crashes/" -print_final_stats=1 corpus seeds 2>&1 | tee "$log"
status="${PIPESTATUS[0]}"
set -e
runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
finding="$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)"
if [ "$status" -eq 0 ]; then
  echo "fuzz $target: ${runs:-?} runs in $seconds s, no finding"
else
  echo "fuzz $target: ${runs:-?} runs, FINDING (exit $status), see ${finding:-$log}"
fi
exit "$status"
