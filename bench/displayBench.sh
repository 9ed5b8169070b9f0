#!/usr/bin/env bash
# Times a run over 1000 entries with the status window on an X display (a private Xvfb) against
# the same run with no display at all; drawing merges the updates, so the two stay close.
# Usage: bench/displayBench.sh [BUILD_FOLDER] [ENTRIES] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
entries=${2:-1000}
rounds=${3:-3}
command -v Xvfb >/dev/null || { echo "displayBench: Xvfb is missing (package xvfb)" >&2; exit 1; }

scratch=$(mktemp -d)
xvfb=
cleanup() {
	[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
	rm -rf "$scratch"
}
trap cleanup EXIT

mkdir "$scratch/entries"
names=()
for ((i = 0; i < entries; i++)); do
	name=$(printf 'entry-%04d' "$i")
	echo "$name" >"$scratch/entries/$name"
	names+=("$name")
done

exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r -t 20 number <&3 || { echo "displayBench: Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$number"

# The best of the rounds, in milliseconds.
run() {
	local kind=$1 best= round start end took
	for ((round = 0; round < rounds; round++)); do
		find "$scratch/entries" -name '*.zip' -delete
		start=$(date +%s%N)
		"$build/tracker-host" --display "$kind" "$build/Packlet" "$scratch/entries" "${names[@]}" \
			>/dev/null 2>&1
		end=$(date +%s%N)
		took=$(((end - start) / 1000000))
		if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
	done
	echo "$best"
}

none=$(run none)
x11=$(run x11)
made=$(find "$scratch/entries" -name '*.zip' | wc -l)
echo "entries: $entries (archives made in the last run: $made), best of $rounds rounds"
echo "BE_DISPLAY=none: ${none} ms"
echo "BE_DISPLAY=x11:  ${x11} ms"
awk -v a="$none" -v b="$x11" 'BEGIN { printf "difference:      %+.1f%%\n", (b - a) * 100 / a }'
