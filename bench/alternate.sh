# Sourced by the benchmarks: where a build's host and add-ons lie, and A timed against B in one
# loop, so that a machine that others load slows both alike.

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

# bench_alternate LABEL ROUNDS RESET A B [UNITS_A UNITS_B]: runs RESET, then A, RESET, then B, in
# the other order every second round; prints the median time of each per unit (an entry, say) and
# the ratio B / A of the medians.
bench_alternate() {
	local label=$1 rounds=$2 reset=$3 a=$4 b=$5 unitsA=${6:-1} unitsB=${7:-1} round
	local -a timesA=() timesB=()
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
		-v ua="$unitsA" -v ub="$unitsB" -v rounds="$rounds" 'BEGIN {
		printf "%s (median of %d)\n  A %10.1f us  B %10.1f us  B/A %.3f\n", label, rounds, a / ua,
			b / ub, (b / ub) / (a / ua) }'
}

# bench_files FOLDER COUNT: COUNT small files in a new FOLDER, their names in bench_names.
bench_files() {
	local i name
	mkdir -p "$1"
	bench_names=()
	for ((i = 0; i < $2; i++)); do
		printf -v name 'entry-%05d' "$i"
		echo "$name" >"$1/$name"
		bench_names+=("$name")
	done
}
