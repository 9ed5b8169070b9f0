#!/bin/sh
# Two builds of one source release, each in an empty folder of its own, of another path, at
# another time, under another umask, locale and time zone, with no network needed: the Debian
# package, the RPM, the source release and the installed programs of one are byte for byte those
# of the other, and the release each packs again is the one it was built from. Where they differ,
# it names what differs: with diffoscope where it is there, else with cmp, member by member.
#   reproducibleTest.sh BUILD_DIR CMAKE JOBS NAME
set -eu
build_dir=$1 cmake=$2 jobs=$3 name=$4
work=$(mktemp -d /tmp/reproducible-test-XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM

fail() {
	echo "FAIL: $*" >&2
	exit 1
}

"$cmake" --build "$build_dir" --target dist >"$work/log" 2>&1 || {
	cat "$work/log" >&2
	fail "the dist target failed"
}
mkdir "$work/release"
cp "$build_dir/$name.tar.gz" "$build_dir/$name.tar.xz" "$work/release/"

# build FOLDER: unpacks the release into FOLDER, builds, packs and installs it there; the
# products land in FOLDER/out.
build() {
	mkdir -p "$1/out"
	tar -xzf "$work/release/$name.tar.gz" -C "$1"
	(
		cd "$1/$name"
		"$cmake" -S . -B build -DBUILD_TESTING=OFF &&
			"$cmake" --build build -j "$jobs" &&
			"$cmake" --build build --target package &&
			"$cmake" --build build --target dist &&
			"$cmake" --install build --prefix "$work/prefix"
	) >"$1/log" 2>&1 || {
		cat "$1/log" >&2
		fail "the build in $1 failed"
	}
	mv "$work/prefix" "$1/out/installed"
	mv "$1/$name"/build/*.deb "$1/$name"/build/*.rpm "$1/$name/build/$name".tar.* "$1/out/" 2>/dev/null ||
		mv "$1/$name"/build/*.deb "$1/$name/build/$name".tar.* "$1/out/"
}

(umask 022 && export LC_ALL=C TZ=UTC && build "$work/first")
sleep 1
(umask 077 && export LC_ALL=C.UTF-8 TZ=Pacific/Kiritimati && build "$work/second/a/deeper/folder")
one=$work/first/out
two=$work/second/a/deeper/folder/out

# unpack FILE FOLDER: the members of a package or release, as files.
unpack() {
	mkdir -p "$2"
	case $1 in
	*.deb) dpkg-deb --raw-extract "$1" "$2" ;;
	*.rpm) (cd "$2" && rpm2cpio "$1" | cpio --quiet -idm) ;;
	*) tar -xf "$1" -C "$2" ;;
	esac
}

# differs A B: says how A and B differ, member by member.
differs() {
	echo "$1 and $2 differ:" >&2
	if [ -f "$1" ] && command -v diffoscope >/dev/null 2>&1; then
		diffoscope --no-progress --max-report-size 200000 "$1" "$2" >&2 || true
		return
	fi
	if [ -f "$1" ]; then
		rm -rf "$work/a" "$work/b"
		unpack "$1" "$work/a" && unpack "$2" "$work/b" || return 0
		set -- "$work/a" "$work/b"
	fi
	(cd "$1" && find . \( -type d -printf '%p\n' \) -o -printf '%p %M %s\n' | sort) >"$work/list-a"
	(cd "$2" && find . \( -type d -printf '%p\n' \) -o -printf '%p %M %s\n' | sort) >"$work/list-b"
	diff "$work/list-a" "$work/list-b" >&2 || true
	(cd "$1" && find . -type f | sort) | while read -r member; do
		[ -f "$2/$member" ] && ! cmp -s "$1/$member" "$2/$member" && cmp "$1/$member" "$2/$member" >&2
	done || true
}

same=yes
for file in "$one"/*.deb "$one"/*.rpm "$one/$name.tar.gz" "$one/$name.tar.xz"; do
	[ -e "$file" ] || continue
	base=${file##*/}
	cmp -s "$file" "$two/$base" || {
		differs "$file" "$two/$base"
		same=no
	}
done
for suffix in tar.gz tar.xz; do
	cmp -s "$work/release/$name.$suffix" "$one/$name.$suffix" || {
		echo "the release packed again from an unpacked one is not the release:" >&2
		differs "$work/release/$name.$suffix" "$one/$name.$suffix"
		same=no
	}
done
# The installs' own folders have the mode their umask gives; their files, one mode in any.
(cd "$one/installed" && find . \( -type d -printf '%p\n' \) -o -printf '%p %M\n' | sort) >"$work/modes-one"
(cd "$two/installed" && find . \( -type d -printf '%p\n' \) -o -printf '%p %M\n' | sort) >"$work/modes-two"
if ! cmp -s "$work/modes-one" "$work/modes-two" || ! diff -r "$one/installed" "$two/installed" >/dev/null; then
	differs "$one/installed" "$two/installed"
	same=no
fi
ls "$one"/*.rpm >/dev/null 2>&1 || echo "rpmbuild is missing: the RPMs were not compared"
[ $same = yes ] || fail "two builds of one source differ"
