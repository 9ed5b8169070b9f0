#!/usr/bin/env bash
# Renders the status window of a run and the install prompt on a private Xvfb and saves them as
# docs/status-window.png and docs/install-prompt.png, the pictures the README shows.
# Needs a build in build/ (scripts/test.sh makes one), Xvfb, xwininfo (x11-utils) and import
# (imagemagick).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
for tool in Xvfb xwininfo import zip; do
	command -v "$tool" >/dev/null || {
		echo "screenshots: $tool is missing (packages xvfb, x11-utils, imagemagick, zip)" >&2
		exit 1
	}
done
[ -x "$build/tracker-host" ] && [ -x "$build/Packlet" ] ||
	{ echo "screenshots: build first (bash scripts/test.sh)" >&2; exit 1; }

scratch=$(mktemp -d)
pids=()
cleanup() {
	local pid
	for pid in "${pids[@]}"; do
		kill "$pid" 2>/dev/null || true
		wait "$pid" 2>/dev/null || true
	done
	rm -rf "$scratch"
}
trap cleanup EXIT

exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
read -r -t 20 number <&3 || { echo "screenshots: Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$number"
unset BE_DISPLAY BE_SCREEN BE_ALERT_ANSWERS

# Waits for the window named $1 and prints its id.
window() {
	local id turn
	for ((turn = 0; turn < 200; turn++)); do
		id=$(xwininfo -root -children 2>/dev/null | grep -F " \"$1\": " | awk '{ print $1; exit }')
		if [ -n "$id" ]; then
			echo "$id"
			return 0
		fi
		sleep 0.05
	done
	echo "screenshots: no window \"$1\" appeared" >&2
	return 1
}

# A run over three entries whose zip takes its time, caught while the second is being archived.
# The slow zip hands over to the real one by its path: by name it would find itself again.
mkdir -p "$scratch/bin" "$scratch/Documents"
printf '#!/bin/sh\nsleep 1\nexec "%s" "$@"\n' "$(command -v zip)" >"$scratch/bin/zip"
chmod +x "$scratch/bin/zip"
for name in notes.txt "holiday photos" report.pdf; do
	echo "$name" >"$scratch/Documents/$name"
done
PATH="$scratch/bin:$PATH" "$build/tracker-host" "$build/Packlet" "$scratch/Documents" \
	notes.txt "holiday photos" report.pdf >/dev/null 2>&1 &
pids+=($!)
status=$(window "Packlet Status")
sleep 1.5
import -window "$status" "$root/docs/status-window.png"

# The prompt of the image started by itself.
mkdir -p "$scratch/home"
HOME="$scratch/home" "$build/Packlet" >/dev/null 2>&1 &
pids+=($!)
prompt=$(window "Packlet")
sleep 0.3
import -window "$prompt" "$root/docs/install-prompt.png"
echo "screenshots: docs/status-window.png docs/install-prompt.png"
