#!/usr/bin/env bash
# Times a run over ENTRIES small files with the status window on an X display (a private Xvfb)
# against the same run with no display, alternated in one loop: drawing merges the updates, and an
# entry's command starts the same way whatever the display, so the two stay close.
# Usage: bench/displayBench.sh [BUILD_OR_PREFIX] [ENTRIES] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/bench/alternate.sh"
bench_locate "${1:-$root/build}"
entries=${2:-1000}
rounds=${3:-5}
command -v Xvfb >/dev/null || { echo "displayBench: Xvfb is missing (package xvfb)" >&2; exit 1; }

scratch=$(mktemp -d)
xvfb=
cleanup() {
	[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
	rm -rf "$scratch"
}
trap cleanup EXIT
bench_files "$scratch/entries" "$entries"

exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r -t 20 number <&3 || { echo "displayBench: Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$number"

clean() { find "$scratch/entries" -name '*.zip' -delete; }
none() { "$host" --display none "$addons/Packlet" "$scratch/entries" "${bench_names[@]}"; }
x11() { "$host" --display x11 "$addons/Packlet" "$scratch/entries" "${bench_names[@]}"; }

bench_alternate "$entries entries, per entry: A --display none, B --display x11" "$rounds" clean \
	none x11 "$entries" "$entries"
made=$(find "$scratch/entries" -name '*.zip' | wc -l)
echo "  archives made in the last run: $made"
