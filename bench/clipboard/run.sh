#!/usr/bin/env bash
# Paste from another program's clipboard, on an Xvfb of its own: what the read costs the
# user-interface thread, ours (a connection of its own, 200 ms for each answer) against Qt's
# own read of the same formats (what the lists made on every change of the clipboard), first
# from an owner that answers, then from one that never does (clipboard_owner under SIGSTOP).
# Usage: bench/clipboard/run.sh   (RUNS=n reads of each, default 3; Qt's deaf read takes 10 s)
# Last line: clipboard: ours X s, Qt's read Y s, ratio R   (the owner that never answers)
set -euo pipefail

repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="$repo/build-bench" # one Release tree for every benchmark
runs="${RUNS:-3}"
command -v Xvfb >/dev/null || { echo "Xvfb is missing (scripts/install-deps)" >&2; exit 1; }

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" clipboard_bench clipboard_owner >/dev/null
bench="$build/bin/clipboard_bench"
owner="$build/bin/clipboard_owner"

work="$(mktemp -d)"
xvfb=""
holder=""
cleanup() {
  [[ -n "$holder" ]] && kill -KILL "$holder" 2>/dev/null || true
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$work/display" 2>/dev/null &
xvfb=$!
for ((i = 0; i < 200; ++i)); do [[ -s "$work/display" ]] && break; sleep 0.05; done
[[ -s "$work/display" ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

touch "$work/a.txt"
# Holds the clipboard with a copied file, as another file manager does; deaf: stopped.
hold() {
  "$owner" x-special/gnome-copied-files "copy
file://$work/a.txt" text/uri-list "file://$work/a.txt" >"$work/owner.out" &
  holder=$!
  for ((i = 0; i < 200; ++i)); do grep -q owned "$work/owner.out" && break; sleep 0.05; done
  [[ "${1:-}" != deaf ]] || kill -STOP "$holder"
}
release() { kill -KILL "$holder"; wait "$holder" 2>/dev/null || true; holder=""; }

hold
read -r good_ours good_qt good_ours_found good_qt_found < <("$bench" "$runs")
release
hold deaf
read -r deaf_ours deaf_qt deaf_ours_found deaf_qt_found < <("$bench" "$runs")
release
[[ "$good_ours_found$good_qt_found" == 11 && "$deaf_ours_found$deaf_qt_found" == 00 ]] ||
  { echo "clipboard: the reads did not find what the owners offer" >&2; exit 1; }

echo "clipboard: Paste's read of another program's clipboard, median of $runs"
awk -v x="$good_ours" -v y="$good_qt" \
  'BEGIN { printf "clipboard: an owner that answers: ours %.4f s, Qt'"'"'s read %.4f s, ratio %.2f\n", x, y, x / y }'
echo "clipboard: an owner that never answers:"
awk -v x="$deaf_ours" -v y="$deaf_qt" \
  'BEGIN { printf "clipboard: ours %.3f s, Qt'"'"'s read %.3f s, ratio %.3f\n", x, y, x / y }'
