#!/usr/bin/env bash
# Times a run over 1000 entries with the status window on an X display (a private Xvfb) against
# the same run with no display at all; drawing merges the updates, so the two stay close. Where
# at-spi2-core is installed, it times the X run once more with the accessibility bridge loaded
# (a private session bus whose accessibility is on), which hands the changes to its own thread.
# Usage: bench/displayBench.sh [BUILD_FOLDER] [ENTRIES] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
entries=${2:-1000}
rounds=${3:-3}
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

# With no session bus to ask, as where accessibility is off, the bridge is not loaded.
quiet() { (unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS; export XDG_RUNTIME_DIR=$scratch; run "$1"); }
none=$(quiet none)
x11=$(quiet x11)
made=$(find "$scratch/entries" -name '*.zip' | wc -l)
echo "entries: $entries (archives made in the last run: $made), best of $rounds rounds"
echo "BE_DISPLAY=none: ${none} ms"
echo "BE_DISPLAY=x11:  ${x11} ms"
awk -v a="$none" -v b="$x11" 'BEGIN { printf "difference:      %+.1f%%\n", (b - a) * 100 / a }'

launch=/usr/libexec/at-spi-bus-launcher
if [ -x "$launch" ] && command -v dbus-daemon >/dev/null && command -v dbus-send >/dev/null; then
	mkdir -m 700 "$scratch/runtime"
	exec 4< <(XDG_RUNTIME_DIR="$scratch/runtime" dbus-daemon --session --nofork --nopidfile \
		--print-address=1 --print-pid=1)
	read -r -t 20 address <&4 && read -r -t 20 bus <&4 ||
		{ echo "displayBench: no session bus" >&2; exit 1; }
	export DBUS_SESSION_BUS_ADDRESS=$address XDG_RUNTIME_DIR="$scratch/runtime" HOME="$scratch"
	export GSETTINGS_BACKEND=memory
	env -u DISPLAY "$launch" >/dev/null 2>&1 &
	launcher=$!
	for ((i = 0; i < 100; i++)); do
		dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
			org.freedesktop.DBus.Properties.Set string:org.a11y.Status \
			string:ScreenReaderEnabled variant:boolean:true >/dev/null 2>&1 && break
		sleep 0.1
	done
	reader=$(run x11)
	echo "BE_DISPLAY=x11, the bridge loaded: ${reader} ms"
	awk -v a="$none" -v b="$reader" 'BEGIN { printf "difference:      %+.1f%%\n", (b - a) * 100 / a }'
fi
