#!/usr/bin/env bash
# Times how the host groups a --files selection by folder as the folders grow: each size is
# selected once, one file in each folder, through the tests' own add-on with no display. The
# time per folder stays flat while the grouping is linear.
# Usage: bench/groupingBench.sh [BUILD_FOLDER] [FOLDERS...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/bench/alternate.sh"
build=$(cd "${1:-$root/build}" && pwd)
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(5000 10000 20000 40000)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
biggest=0
for size in "${sizes[@]}"; do [ "$size" -gt "$biggest" ] && biggest=$size; done
# One file of 300 bytes in each folder.
printf -v line '%-299s\n' f
for ((i = 0; i < biggest; i++)); do
	mkdir "$scratch/$i"
	printf '%s' "$line" >"$scratch/$i/f"
done

cd "$scratch"
# The warm-up: the host, the add-on and the folders in the page cache.
HOME="$scratch" BE_DISPLAY=none TEST_ADDON_RECORD=/dev/null \
	"$build/tracker-host" "$build/TestAddOn" --files 0/f >/dev/null
for size in "${sizes[@]}"; do
	paths=()
	for ((i = 0; i < size; i++)); do paths+=("$i/f"); done
	start=$(date +%s.%N)
	HOME="$scratch" BE_DISPLAY=none TEST_ADDON_RECORD=/dev/null \
		"$build/tracker-host" "$build/TestAddOn" --files "${paths[@]}" >/dev/null
	end=$(date +%s.%N)
	awk -v n="$size" -v s="$start" -v e="$end" \
		-v load="$(bench_load)" \
		'BEGIN { printf "%6d folders: %6.2f s, %5.1f us a folder  (%s)\n", n, e - s,
			(e - s) * 1e6 / n, load }'
done
