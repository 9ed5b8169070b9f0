#!/bin/sh
# A build laid out in other install folders than the default ones, as an RPM distribution's
# packager sets them (the libraries' folder lib64) and with a data folder of its own: installed,
# its programs find each other, it integrates into the file managers, and its uninstall takes
# out all it laid out.
#   layoutTest.sh SOURCE_DIR CMAKE JOBS
set -eu
source_dir=$1 cmake=$2 jobs=$3
work=$(mktemp -d /tmp/layout-test-XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM
prefix=$work/prefix
data=share/packlet-menus

fail() {
	echo "FAIL: $*" >&2
	exit 1
}

"$cmake" -S "$source_dir" -B "$work/build" -DBUILD_TESTING=OFF -DCMAKE_INSTALL_LIBDIR=lib64 \
	-DCMAKE_INSTALL_DATADIR=$data >"$work/log" 2>&1 &&
	"$cmake" --build "$work/build" -j "$jobs" >>"$work/log" 2>&1 &&
	"$cmake" --install "$work/build" --prefix "$prefix" >>"$work/log" 2>&1 ||
	{
		cat "$work/log" >&2
		fail "the build or its install failed"
	}

for file in lib64/packlet/libbe.so lib64/packlet/add-ons/Tracker/Packlet \
	lib64/packlet/add-ons/Tracker/Crushlet lib64/packlet/install-manifest \
	$data/kio/servicemenus/packlet-crushlet.desktop; do
	[ -f "$prefix/$file" ] || fail "the install laid out no $file"
done
[ ! -e "$prefix/lib" ] || fail "the install laid out lib/ beside lib64/: $(find "$prefix/lib")"
[ ! -e "$prefix/share/kio" ] || fail "a menu lies in share/, not in the data folder $data"
grep -q "$prefix/bin/tracker-host" "$prefix/$data/kio/servicemenus/packlet-crushlet.desktop" ||
	fail "Dolphin's menu does not name the installed host"

home=$work/home
mkdir -p "$home" "$work/files"
echo notes >"$work/files/notes"
host() {
	env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
		XDG_DATA_DIRS="$prefix/$data" XDG_CONFIG_DIRS="$work/system" BE_DISPLAY=none \
		BE_ALERT_ANSWERS=0 "$prefix/bin/tracker-host" "$@"
}

listed=$(host --list)
want=$(printf 'Crushlet\t%s\nPacklet\t%s' "$prefix/lib64/packlet/add-ons/Tracker/Crushlet" \
	"$prefix/lib64/packlet/add-ons/Tracker/Packlet")
[ "$listed" = "$want" ] || fail "--list says: $listed"
host Packlet "$work/files" notes || fail "Packlet failed"
host Crushlet "$work/files" notes || fail "Crushlet failed"
[ "$(unzip -Z1 "$work/files/notes.zip")" = notes ] || fail "Packlet's archive is not notes.zip"
[ "$(tar -tzf "$work/files/notes.tgz")" = notes ] || fail "Crushlet's archive is not notes.tgz"

# The data folder serves Dolphin and Nemo, so --integrate writes no copy of theirs for the user.
host --integrate >"$work/integrated" 2>&1 || {
	cat "$work/integrated" >&2
	fail "--integrate failed"
}
[ -n "$(find "$home/data" -type f)" ] || fail "--integrate wrote no menu for the user"
[ -z "$(find "$home/data" -name '*.nemo_action')" ] ||
	fail "--integrate copied Nemo's menus, which the data folder serves"

host --uninstall >"$work/uninstalled" 2>&1 || {
	cat "$work/uninstalled" >&2
	fail "--uninstall failed"
}
left=$(find "$prefix" -mindepth 1)
[ -z "$left" ] || fail "the uninstall left: $left"
left=$(find "$home/data" "$home/config" -type f 2>/dev/null || true)
[ -z "$left" ] || fail "the uninstall left the user's menus: $left"
