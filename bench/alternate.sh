# Sourced by the benchmarks: where a build's host and add-ons lie, the command an add-on runs, and
# A timed against B in one loop, so that a machine that others load slows both alike. What is
# timed runs in dash (sh), as the add-ons' commands do, never in the bash that drives it: a bash
# loop is slower than a dash one and would hide what the host costs beside it.

# Sets host and addons for a build folder (build/) or an install prefix.
bench_locate() {
	local folder
	folder=$(cd "$1" && pwd)
	if [ -x "$folder/bin/tracker-host" ]; then
		host=$folder/bin/tracker-host
		addons=$folder/lib/packlet/add-ons/Tracker
	else
		host=$folder/tracker-host
		addons=$folder
	fi
	[ -x "$host" ] || { echo "bench: no tracker-host in $1" >&2; exit 1; }
}

# The load average over 1, 5 and 15 minutes, printed beside every ratio: a figure measured on a
# loaded machine says so.
bench_load() {
	local one five fifteen rest
	read -r one five fifteen rest </proc/loadavg
	echo "load $one $five $fifteen on $(nproc) cores"
}

# Runs "$@" with its output dropped and sets bench_took to the microseconds it took; the clock is
# the shell's own, so that no process is started to read it.
bench_run() {
	local start=${EPOCHREALTIME//[.,]/}
	"$@" >/dev/null 2>&1 || true
	bench_took=$((${EPOCHREALTIME//[.,]/} - start))
}

bench_median() {
	printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# bench_alternate LABEL ROUNDS RESET A B [UNITS_A UNITS_B]: runs RESET, A, RESET, B once untimed
# (the warm-up: files and programs in the page cache), then ROUNDS times timed, in the other order
# every second round; prints the median time of each per unit (an entry, say), the ratio B / A of
# the medians and the load average.
bench_alternate() {
	local label=$1 rounds=$2 reset=$3 a=$4 b=$5 unitsA=${6:-1} unitsB=${7:-1} round
	local -a timesA=() timesB=()
	$reset && bench_run "$a"
	$reset && bench_run "$b"
	for ((round = 0; round < rounds; round++)); do
		if ((round % 2 == 0)); then
			$reset && bench_run "$a" && timesA+=("$bench_took")
			$reset && bench_run "$b" && timesB+=("$bench_took")
		else
			$reset && bench_run "$b" && timesB+=("$bench_took")
			$reset && bench_run "$a" && timesA+=("$bench_took")
		fi
	done
	awk -v label="$label" -v a="$(bench_median "${timesA[@]}")" -v b="$(bench_median "${timesB[@]}")" \
		-v ua="$unitsA" -v ub="$unitsB" -v rounds="$rounds" -v load="$(bench_load)" 'BEGIN {
		printf "%s (median of %d, after a warm-up round)\n  A %10.1f us  B %10.1f us  B/A %.3f  (%s)\n",
			label, rounds, a / ua, b / ub, (b / ub) / (a / ua), load }'
}

# bench_files FOLDER COUNT: COUNT files of 300 bytes in a new FOLDER, their names in bench_names.
bench_files() {
	local i name line text
	mkdir -p "$1"
	bench_names=()
	for ((i = 0; i < $2; i++)); do
		printf -v name 'entry-%05d' "$i"
		# Text, as the small files of a desktop are: 25 lines of 12 bytes.
		printf -v line '%-11s\n' "$name"
		text=$line$line$line$line$line
		printf '%s' "$text$text$text$text$text" >"$1/$name"
		bench_names+=("$name")
	done
}

# bench_command IMAGE FOLDER NAME: the command line that the add-on IMAGE runs for the entry NAME
# of FOLDER (a folder of its own, as the run leaves its archive there), read from the shell's
# arguments as the host starts it (strace), into bench_shell; the shell itself and its options
# before the command go into bench_shell_path and bench_shell_options, the arguments of the first
# program that the shell starts, the archiver, into bench_archiver, one a line. All come from the
# build under test, so that a baseline runs the very command the add-on runs.
bench_command() {
	local log
	command -v strace >/dev/null || { echo "bench: strace is missing (package strace)" >&2; exit 1; }
	log=$(mktemp)
	# -xx: every byte of every string as \xHH, which printf %b reads back.
	strace -f -qq -z -e trace=execve -e signal=none -s 1000000 -xx -o "$log" \
		"$host" --display none "$1" "$2" "$3" >/dev/null 2>&1 || true
	bench_shell=
	bench_archiver=
	local line path rest argument
	local -a arguments
	while IFS= read -r line; do
		[[ $line == *'execve("'* ]] || continue
		path=${line#*execve(\"}
		path=$(printf '%b' "${path%%\"*}")
		rest=${line#*\[}
		rest=${rest%%\]*}
		arguments=()
		while [[ $rest == *'"'* ]]; do
			rest=${rest#*\"}
			argument=${rest%%\"*}
			rest=${rest#*\"}
			arguments+=("$(printf '%b' "$argument")")
		done
		if [ -z "$bench_shell" ] && [ "${arguments[1]:-}" = -c ]; then
			bench_shell=${arguments[${#arguments[@]} - 1]}
			bench_shell_path=$path
			bench_shell_options=${arguments[*]:1:${#arguments[@]}-2}
		elif [ -n "$bench_shell" ] && [ -z "$bench_archiver" ]; then
			bench_archiver=$(printf '%s\n' "${arguments[@]}")
		fi
	done <"$log"
	rm -f "$log"
	[ -n "$bench_shell" ] || { echo "bench: $1 ran no shell for $2/$3" >&2; exit 1; }
}

# bench_entry_loop SUFFIX: from the add-on's command (bench_shell, read for the entry
# bench_sample), sets bench_loop to a dash script that runs it as the host does (bench_shell_path
# with bench_shell_options, /bin/sh -c --) for each entry given
# as an argument after the command's two parts around the sample's name (bench_prefix,
# bench_suffix), with the entry's name in the sample's place, its archive NAME.SUFFIX made afresh
# (set -C: never over an existing file) as the command's standard output, or on the descriptor
# that the command reads it from (/dev/fd/N, which becomes 9: dash opens no higher one). The
# command so rewritten is bench_fixed, the redirection bench_redirect.
bench_entry_loop() {
	local suffix=$1
	bench_fixed=$bench_shell
	bench_redirect='>'
	if [[ $bench_fixed =~ /dev/fd/([0-9]+) ]]; then
		bench_fixed=${bench_fixed//\/dev\/fd\/${BASH_REMATCH[1]}/\/dev\/fd\/9}
		bench_redirect='9>'
	fi
	[[ $bench_fixed == *"$bench_sample"* ]] ||
		{ echo "bench: the command does not name the entry $bench_sample: $bench_fixed" >&2; exit 1; }
	bench_prefix=${bench_fixed%%"$bench_sample"*}
	bench_suffix=${bench_fixed#*"$bench_sample"}
	local shell="$bench_shell_path $bench_shell_options"
	bench_loop='p=$1 s=$2; shift 2; set -C; for n do '"$shell"' "$p$n$s" '"$bench_redirect"'"$n'
	bench_loop+="$suffix"'"; done'
}

# bench_one_file_folders IMAGE FILES: a scratch folder (removed at exit) that becomes the working
# folder, holding the folders 0 to FILES - 1 with one small file each, named bench_sample, and
# their names in folders, which the dash loops split into words; the command that IMAGE runs for
# that file is read as bench_command and bench_entry_loop read it, and the bare archiver's
# arguments go into the array archiver.
bench_one_file_folders() {
	local i
	scratch=$(mktemp -d)
	trap 'rm -rf "$scratch"' EXIT
	mkdir "$scratch/sample"
	bench_files "$scratch/sample" 1
	bench_sample=${bench_names[0]}
	bench_command "$1" "$scratch/sample" "$bench_sample"
	bench_entry_loop .zip
	mapfile -t archiver <<<"$bench_archiver"
	folders=
	for ((i = 0; i < $2; i++)); do
		mkdir "$scratch/$i"
		cp "$scratch/sample/$bench_sample" "$scratch/$i/"
		folders="$folders $i"
	done
	cd "$scratch"
}
