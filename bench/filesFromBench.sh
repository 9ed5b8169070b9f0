#!/bin/sh
# A selection read from a pipe, past every argument limit: `find … -print0 | tracker-host
# --files-from - --null Packlet` over COUNT files of 300 bytes, 1,000 to a folder, with no
# display. For each count: the time per entry, and the host's peak memory (its largest resident
# size, with every archiver it started counted apart), beside the load average; flat per entry
# means the same microseconds at every count. A whole run of 1,000,000 takes about as long as
# 1,000,000 zip commands.
# Usage: bench/filesFromBench.sh [BUILD_OR_PREFIX] [COUNT...]   (default: 10000 100000 1000000)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
where=$(cd "${1:-$root/build}" && pwd)
[ $# -gt 0 ] && shift
[ $# -gt 0 ] || set -- 10000 100000 1000000
if [ -x "$where/bin/tracker-host" ]; then
	host=$where/bin/tracker-host
	addons=$where/lib/packlet/add-ons/Tracker
else
	host=$where/tracker-host
	addons=$where
fi
[ -x "$host" ] || { echo "bench: no tracker-host in $where" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "bench: GNU time (/usr/bin/time) is needed for the peak memory" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# 300 bytes of text, the same in every file.
line=$(printf '%0299d' 0)

for count in "$@"; do
	folder=$scratch/$count
	mkdir -p "$folder"
	# The files made by one awk, whose folder of every 1,000 is made ahead by mkdir.
	awk -v n="$count" -v d="$folder" 'BEGIN { for (i = 0; i < n; i += 1000) printf "%s/f%04d\n", d, i / 1000 }' |
		xargs mkdir
	awk -v n="$count" -v d="$folder" -v text="$line" 'BEGIN {
		for (i = 0; i < n; i++) { printf "%s\n", text > sprintf("%s/f%04d/e%07d", d, i / 1000, i); close(sprintf("%s/f%04d/e%07d", d, i / 1000, i)) } }'
	cd "$folder"
	load=$(cut -d' ' -f1-3 /proc/loadavg)
	start=$(date +%s%N)
	find . -type f -print0 |
		/usr/bin/time -f '%M' -o "$scratch/peak" "$host" --display none --files-from - --null \
			"$addons/Packlet" >/dev/null 2>"$scratch/errors" || {
		echo "bench: the run of $count failed:" >&2
		tail -5 "$scratch/errors" >&2
		exit 1
	}
	took=$(($(date +%s%N) - start))
	made=$(find . -name '*.zip' | wc -l)
	awk -v n="$count" -v ns="$took" -v made="$made" -v peak="$(cat "$scratch/peak")" -v load="$load" 'BEGIN {
		printf "%d paths: %d archives, %.1f us an entry, %.1f s in all, host peak %d KB (load %s)\n",
			n, made, ns / 1000 / n, ns / 1e9, peak, load }'
	cd "$scratch"
	rm -rf "$folder"
done
