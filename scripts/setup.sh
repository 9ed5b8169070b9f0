# Makes sure the tools of the build and the tests are there: installs what is missing with
# apt-get when it can (as root, or through sudo without a password), else says what to install.
# Sourced by demo.sh and test.sh.

# The package build and its checks need dpkg-dev (dpkg-shlibdeps), patchelf and lintian; the
# merge of Thunar's actions libexpat1-dev, and its test the system-wide actions of thunar-data;
# the benchmarks read the add-ons' commands and count system calls with strace. Screen readers
# read the windows through ATK and its AT-SPI bridge (found with pkg-config; libdbus asks the
# session whether one may); their test reads them with pyatspi on a session bus of its own (dbus,
# at-spi2-core's bus launcher and registry) and names a bus on a root window with xprop. The
# archivers' commands are tried under every shell that Debian offers as /bin/sh.
be_packages=(cmake make g++ binutils libgtest-dev googletest zip unzip gzip tar desktop-file-utils
	xvfb libx11-dev libxft-dev libxtst-dev fonts-dejavu-core openbox
	dpkg-dev libexpat1-dev lintian patchelf thunar-data strace groff-base man-db
	pkg-config libatk1.0-dev libatk-bridge2.0-dev libdbus-1-dev dbus at-spi2-core
	python3-pyatspi gir1.2-atspi-2.0 x11-utils busybox mksh posh yash zsh ksh93u+m)

be_missing_packages() {
	local missing=()
	local tool
	for tool in cmake make g++ readelf nm zip unzip gzip tar desktop-file-validate Xvfb openbox \
		dpkg-shlibdeps lintian patchelf strace groff lexgrog pkg-config dbus-daemon dbus-send \
		xprop busybox mksh posh yash zsh ksh93; do
		if ! command -v "$tool" >/dev/null 2>&1; then
			missing+=("$tool")
		fi
	done
	local config found=
	for config in /usr/lib/*/cmake/GTest/GTestConfig.cmake /usr/lib/cmake/GTest/GTestConfig.cmake; do
		[ -e "$config" ] && found=yes
	done
	if [ ! -e /usr/include/gtest/gtest.h ] || [ -z "$found" ]; then
		missing+=(googletest)
	fi
	# The interface kit draws with Xlib and Xft in the DejaVu face; its tests click through XTest.
	local header
	for header in X11/Xlib.h:libx11-dev X11/Xft/Xft.h:libxft-dev X11/extensions/XTest.h:libxtst-dev; do
		[ -e "/usr/include/${header%%:*}" ] || missing+=("${header##*:}")
	done
	[ -e /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] || missing+=(fonts-dejavu-core)
	[ -e /usr/include/expat.h ] || missing+=(libexpat1-dev)
	[ -e /etc/xdg/Thunar/uca.xml ] || missing+=(thunar-data)
	for header in atk-1.0/atk/atk.h:libatk1.0-dev at-spi2-atk/2.0/atk-bridge.h:libatk-bridge2.0-dev \
		dbus-1.0/dbus/dbus.h:libdbus-1-dev; do
		[ -e "/usr/include/${header%%:*}" ] || missing+=("${header##*:}")
	done
	[ -x /usr/libexec/at-spi-bus-launcher ] && [ -x /usr/libexec/at-spi2-registryd ] ||
		missing+=(at-spi2-core)
	[ -e /usr/lib/python3/dist-packages/pyatspi/__init__.py ] || missing+=(python3-pyatspi)
	found=
	for config in /usr/lib/*/girepository-1.0/Atspi-2.0.typelib; do
		[ -e "$config" ] && found=yes
	done
	[ -n "$found" ] || missing+=(gir1.2-atspi-2.0)
	printf '%s\n' "${missing[@]}"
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
		echo "  sudo apt-get update && sudo apt-get install -y ${be_packages[*]}" >&2
		return 1
	fi
	if ! command -v apt-get >/dev/null 2>&1; then
		echo "setup: no apt-get here; install: ${be_packages[*]}" >&2
		return 1
	fi
	DEBIAN_FRONTEND=noninteractive "${run[@]}" apt-get update -q &&
		DEBIAN_FRONTEND=noninteractive "${run[@]}" apt-get install -y -q "${be_packages[@]}" ||
		{
			echo "setup: apt-get failed; install: ${be_packages[*]}" >&2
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
