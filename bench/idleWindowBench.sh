#!/usr/bin/env bash
# Counts the system calls that the host's threads make in a few seconds while its status window
# is shown on an X display (a private Xvfb) and the archiver is busy: an idle window sleeps on its
# connection, so the count stays near 0 (the run's thread sits in one wait for the archiver).
# Usage: bench/idleWindowBench.sh [BUILD_FOLDER] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/bench/alternate.sh"
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-2}
for tool in Xvfb strace zip; do
	command -v "$tool" >/dev/null || { echo "idleWindowBench: $tool is missing" >&2; exit 1; }
done

scratch=$(mktemp -d)
xvfb=
host=
cleanup() {
	[ -n "$host" ] && kill "$host" 2>/dev/null && wait "$host" 2>/dev/null
	[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
	rm -rf "$scratch"
}
trap cleanup EXIT

mkdir "$scratch/bin" "$scratch/entries"
bench_files "$scratch/entries" 1
name=${bench_names[0]}
# An archiver that takes its time, then hands over to the real one.
printf '#!/bin/sh\nsleep %s\nexec %s "$@"\n' "$((seconds + 3))" "$(command -v zip)" >"$scratch/bin/zip"
chmod +x "$scratch/bin/zip"

exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r -t 20 number <&3 || { echo "idleWindowBench: Xvfb gave no display" >&2; exit 1; }

DISPLAY=":$number" PATH="$scratch/bin:$PATH" "$build/tracker-host" --display x11 \
	"$build/Packlet" "$scratch/entries" "$name" >/dev/null 2>&1 &
host=$!
sleep 1 # the window is up and drawn
threads=()
for task in /proc/"$host"/task/*; do threads+=(-p "${task##*/}"); done
timeout -s INT "$seconds" strace -c -qq "${threads[@]}" 2>"$scratch/counts" || true
echo "threads of the host: $((${#threads[@]} / 2)), over ${seconds} s ($(bench_load)):"
if [ -s "$scratch/counts" ]; then cat "$scratch/counts"; else echo "no system calls"; fi
