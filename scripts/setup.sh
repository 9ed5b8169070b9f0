# Makes sure the tools of the build and the tests are there: installs what is missing with
# apt-get when it can (as root, or through sudo without a password), else says what to install.
# Sourced by demo.sh and test.sh.

# What the build and the tests need, one Debian package a line, each with what shows that it is
# there: programs on the PATH, or files (absolute, a pattern allowed; "a|b": either will do).
# The build: cmake, make, g++ and binutils' readelf, GoogleTest, expat (which reads Thunar's
# actions), and for the windows Xlib, Xft and XTest in the DejaVu face. The runs and their tests:
# zip, unzip, gzip, tar, Xvfb and openbox, desktop-file-utils' validator, Thunar's system-wide
# actions, strace (the benchmarks read the add-ons' commands and count system calls with it), the
# manual page's groff and lexgrog. Screen
# readers read the windows through ATK and its AT-SPI bridge (libdbus asks the session whether one
# may); their test reads them with pyatspi on a session bus of its own and names a bus on a root
# window with xprop. The packages and their checks: dpkg-dev (dpkg-shlibdeps), lintian, patchelf,
# rpm (rpmbuild, rpm2cpio), rpmlint, and cpio and xz for the RPM and the source release;
# diffoscope (its small build) names what differs where two builds of the release differ. The
# archivers' commands are tried under every shell that Debian offers as /bin/sh.
be_needs=(
	"cmake cmake"
	"make make"
	"g++ g++"
	"binutils readelf nm"
	"libgtest-dev /usr/include/gtest/gtest.h"
	"googletest /usr/lib/*/cmake/GTest/GTestConfig.cmake|/usr/lib/cmake/GTest/GTestConfig.cmake"
	"libexpat1-dev /usr/include/expat.h"
	"libx11-dev /usr/include/X11/Xlib.h"
	"libxft-dev /usr/include/X11/Xft/Xft.h"
	"libxtst-dev /usr/include/X11/extensions/XTest.h"
	"fonts-dejavu-core /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
	"zip zip"
	"unzip unzip"
	"gzip gzip"
	"tar tar"
	"xvfb Xvfb"
	"openbox openbox"
	"desktop-file-utils desktop-file-validate"
	"thunar-data /etc/xdg/Thunar/uca.xml"
	"strace strace"
	"groff-base groff"
	"man-db lexgrog"
	"pkg-config pkg-config"
	"libatk1.0-dev /usr/include/atk-1.0/atk/atk.h"
	"libatk-bridge2.0-dev /usr/include/at-spi2-atk/2.0/atk-bridge.h"
	"libdbus-1-dev /usr/include/dbus-1.0/dbus/dbus.h"
	"dbus dbus-daemon dbus-send"
	"at-spi2-core /usr/libexec/at-spi-bus-launcher /usr/libexec/at-spi2-registryd"
	"python3-pyatspi /usr/lib/python3/dist-packages/pyatspi/__init__.py"
	"gir1.2-atspi-2.0 /usr/lib/*/girepository-1.0/Atspi-2.0.typelib"
	"x11-utils xprop"
	"dpkg-dev dpkg-shlibdeps"
	"lintian lintian"
	"patchelf patchelf"
	"rpm rpmbuild rpm2cpio"
	"rpmlint rpmlint"
	"cpio cpio"
	"xz-utils xz"
	"diffoscope-minimal diffoscope"
	"busybox busybox"
	"mksh mksh"
	"posh posh"
	"yash yash"
	"zsh zsh"
	"ksh93u+m ksh93"
)

# The packages of be_needs, in its order.
be_packages() {
	local row
	for row in "${be_needs[@]}"; do
		echo "${row%% *}"
	done
}

# Whether what shows a package is there is there: a program, or a file matching one of the
# patterns.
be_has() {
	local probe=$1 pattern match
	if [ "${probe#/}" = "$probe" ]; then
		command -v "$probe" >/dev/null 2>&1
		return
	fi
	local IFS='|'
	for pattern in $probe; do
		IFS=' '
		for match in $pattern; do
			[ -e "$match" ] && return 0
		done
	done
	return 1
}

# The packages of be_needs that are missing, one a line.
be_missing_packages() {
	local row probe
	for row in "${be_needs[@]}"; do
		for probe in ${row#* }; do
			if ! be_has "$probe"; then
				echo "${row%% *}"
				break
			fi
		done
	done
}

be_setup() {
	local missing
	missing=$(be_missing_packages)
	if [ -z "$missing" ]; then
		return 0
	fi
	echo "setup: missing: $(echo $missing)" >&2
	local run=()
	if [ "$(id -u)" -eq 0 ]; then
		run=()
	elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
		run=(sudo -n)
	else
		echo "setup: cannot install packages as $(id -un). Install them with:" >&2
		echo "  sudo apt-get update && sudo apt-get install -y $(echo $(be_packages))" >&2
		return 1
	fi
	if ! command -v apt-get >/dev/null 2>&1; then
		echo "setup: no apt-get here; install: $(echo $(be_packages))" >&2
		return 1
	fi
	DEBIAN_FRONTEND=noninteractive "${run[@]}" apt-get update -q &&
		DEBIAN_FRONTEND=noninteractive "${run[@]}" apt-get install -y -q $(be_packages) ||
		{
			echo "setup: apt-get failed; install: $(echo $(be_packages))" >&2
			return 1
		}
	missing=$(be_missing_packages)
	if [ -n "$missing" ]; then
		echo "setup: still missing after the install: $(echo $missing)" >&2
		return 1
	fi
}

# Configures and builds into the folder $1 with the CMake options that follow.
be_build() {
	local folder=$1
	shift
	cmake -S "$be_root" -B "$folder" "$@" &&
		cmake --build "$folder" -j "$(be_jobs)"
}

# Runs the tests of the build folder $1 with the ctest options that follow; a process that a test
# started and that outlives the tests fails the run (scripts/leavesNothing.py).
be_test() {
	local folder=$1
	shift
	(cd "$folder" && /usr/bin/python3 "$be_root/scripts/leavesNothing.py" \
		ctest --output-on-failure -j2 --timeout 300 "$@")
}

be_jobs() {
	local n
	n=$(nproc 2>/dev/null || echo 2)
	[ "$n" -gt 4 ] && n=4
	echo "$n"
}

be_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
