#!/usr/bin/env bash
# Breaks down what the host costs for one file of 300 bytes archived with Packlet and no display:
# each stage is a command that stops further along the same start, timed FILES times in a dash
# loop, all stages in turn in one loop (from another stage each round, after a warm-up round), and
# a stage's share is its median less the one before it:
#   program   a program that does nothing (true): the process, the loader and the C library
#   loader    the host's objects found and mapped (LD_TRACE_LOADED_OBJECTS), nothing run
#   runtime   tracker-host --version: relocations, the C++ runtime, constructors, the options
#   add-on    the add-on loaded and called with nothing selected (it tells so with no display)
#   run       the file archived: the add-on's command through sh -c, and the host around it
# The command and the bare archiver are timed alike, so that the run's share can be set beside
# what the shell and the archiver take by themselves.
# Usage: bench/oneFile.sh [BUILD_OR_PREFIX] [ROUNDS] [FILES]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/bench/alternate.sh"
bench_locate "${1:-$root/build}"
rounds=${2:-20}
files=${3:-10}
image=$addons/Packlet
nothing=$(type -P true)

bench_one_file_folders "$image" "$files"
echo "the add-on's command, which $bench_shell_path $bench_shell_options runs:"
printf '%s\n' "$bench_shell" | sed 's/^/  | /'
echo "the bare archiver: ${archiver[*]}"

archive=$bench_sample.zip
clean() { rm -f "$scratch"/[0-9]*/*.zip; }
program() { sh -c 'for d in '"$folders"'; do "$1"; done' sh "$nothing"; }
loader() {
	sh -c 'for d in '"$folders"'; do LD_TRACE_LOADED_OBJECTS=1 "$1"; done' sh "$host"
}
runtime() { sh -c 'for d in '"$folders"'; do "$1" --version; done' sh "$host"; }
addOn() {
	sh -c 'for d in '"$folders"'; do "$1" --display none "$2" "$d"; done' sh "$host" "$image"
}
oneRun() {
	sh -c 'for d in '"$folders"'; do "$1" --display none "$2" "$d" '"$bench_sample"'; done' sh \
		"$host" "$image"
}
shellCommand() {
	local run="$bench_shell_path $bench_shell_options \"\$1\" $bench_redirect$archive"
	sh -c 'set -C; for d in '"$folders"'; do cd "$d" && '"$run"'; cd ..; done' sh "$bench_fixed"
}
bareArchiver() {
	sh -c 'set -C; for d in '"$folders"'; do cd "$d" && "$@" >'"$archive"'; cd ..; done' sh \
		"${archiver[@]}"
}

stages=(program loader runtime addOn oneRun shellCommand bareArchiver)
declare -A times
for stage in "${stages[@]}"; do
	clean
	bench_run "$stage"
	times[$stage]=
done
for ((round = 0; round < rounds; round++)); do
	for ((k = 0; k < ${#stages[@]}; k++)); do
		stage=${stages[(k + round) % ${#stages[@]}]}
		clean
		bench_run "$stage"
		times[$stage]+=" $bench_took"
	done
done
declare -A median
for stage in "${stages[@]}"; do
	# shellcheck disable=SC2086 # the times are numbers, one a word
	median[$stage]=$(bench_median ${times[$stage]})
done
awk -v files="$files" -v rounds="$rounds" -v load="$(bench_load)" \
	-v program="${median[program]}" -v loader="${median[loader]}" -v runtime="${median[runtime]}" \
	-v addOn="${median[addOn]}" -v run="${median[oneRun]}" -v command="${median[shellCommand]}" \
	-v archiver="${median[bareArchiver]}" 'BEGIN {
	printf "one small file, per file (medians of %d rounds of %d, after a warm-up round; %s)\n",
		rounds, files, load
	row("program", "a program that does nothing", program, program)
	row("loader", "the objects of the host found and mapped", loader - program, loader)
	row("runtime", "relocations, C++ runtime, constructors", runtime - loader, runtime)
	row("add-on", "the add-on loaded, called with nothing", addOn - runtime, addOn)
	row("run", "the file archived", run - addOn, run)
	printf "  the run against what its parts take alone:\n"
	row("command", "the shell running the command of the add-on", command, command)
	row("archiver", "the bare archiver", archiver, archiver)
	row("host", "the run beyond its command", run - command, run - command)
	printf "  the run / the bare archiver %.3f, / the shell running the command %.3f\n",
		run / archiver, run / command
}
function row(name, what, share, total) {
	printf "  %-9s %-44s %8.1f us  (%8.1f us in all)\n", name, what, share / files, total / files
}'
