#!/usr/bin/env bash
# Times the host archiving one small file with no display against a bare `zip` of the same file:
# what a run costs beyond the archiver is the host's start (no X library is loaded for it).
# Usage: bench/startBench.sh [BUILD_FOLDER] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-50}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
echo "notes" >"$scratch/notes"

# The best of the rounds, in microseconds.
best() {
	local best= round start end took
	for ((round = 0; round < rounds; round++)); do
		rm -f "$scratch"/*.zip
		start=$(date +%s%N)
		"$@" >/dev/null 2>&1
		end=$(date +%s%N)
		took=$(((end - start) / 1000))
		if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
	done
	echo "$best"
}

bare=$(cd "$scratch" && best zip -ryq notes.zip notes)
host=$(best "$build/tracker-host" --display none "$build/Packlet" "$scratch" notes)
echo "one small file, best of $rounds rounds"
echo "bare zip:                 ${bare} us"
echo "tracker-host, no display: ${host} us"
awk -v a="$bare" -v b="$host" 'BEGIN { printf "ratio:                    %.2f\n", b / a }'
