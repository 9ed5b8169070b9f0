#!/usr/bin/env bash
# Times a run over ENTRIES small files with the status window on an X display (a private Xvfb)
# against the same run with no display, alternated in one loop: drawing merges the updates, and an
# entry's command starts the same way whatever the display, so the two stay close. Where
# at-spi2-core is installed, it times the X run again against the same run with the accessibility
# bridge loaded (a private session bus whose accessibility is on), which hands the windows'
# changes to its own thread.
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
bus=
launcher=
cleanup() {
	local process
	for process in "$launcher" "$bus" "$xvfb"; do
		[ -n "$process" ] && kill "$process" 2>/dev/null && wait "$process" 2>/dev/null
	done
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
# With no session bus to ask, as where accessibility is off: the bridge is not loaded.
quiet() {
	env -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS XDG_RUNTIME_DIR="$scratch" "$@"
}
none() { quiet "$host" --display none "$addons/Packlet" "$scratch/entries" "${bench_names[@]}"; }
x11() { quiet "$host" --display x11 "$addons/Packlet" "$scratch/entries" "${bench_names[@]}"; }

bench_alternate "$entries entries, per entry: A --display none, B --display x11" "$rounds" clean \
	none x11 "$entries" "$entries"
made=$(find "$scratch/entries" -name '*.zip' | wc -l)
echo "  archives made in the last run: $made"

launch=/usr/libexec/at-spi-bus-launcher
if [ -x "$launch" ] && command -v dbus-daemon >/dev/null && command -v dbus-send >/dev/null; then
	mkdir -m 700 "$scratch/runtime"
	exec 4< <(XDG_RUNTIME_DIR="$scratch/runtime" dbus-daemon --session --nofork --nopidfile \
		--print-address=1 --print-pid=1 2>/dev/null)
	read -r -t 20 address <&4 && read -r -t 20 bus <&4 ||
		{ echo "displayBench: no session bus" >&2; exit 1; }
	session=(DBUS_SESSION_BUS_ADDRESS="$address" XDG_RUNTIME_DIR="$scratch/runtime" HOME="$scratch"
		GSETTINGS_BACKEND=memory)
	env -u DISPLAY "${session[@]}" "$launch" >/dev/null 2>&1 &
	launcher=$!
	# What a screen reader says when it starts.
	for ((i = 0; i < 100; i++)); do
		env "${session[@]}" dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
			org.freedesktop.DBus.Properties.Set string:org.a11y.Status \
			string:ScreenReaderEnabled variant:boolean:true >/dev/null 2>&1 && break
		sleep 0.1
	done
	bridged() {
		env "${session[@]}" "$host" --display x11 "$addons/Packlet" "$scratch/entries" \
			"${bench_names[@]}"
	}
	bench_alternate "$entries entries, per entry: A --display x11, B the same with the bridge loaded" \
		"$rounds" clean x11 bridged "$entries" "$entries"
fi
