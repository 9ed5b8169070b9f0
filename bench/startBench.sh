#!/usr/bin/env bash
# Times the host archiving one file of 300 bytes with Packlet and no display against the bare
# archiver and against the shell running the add-on's command, alternated in one loop: what a run
# costs beyond them is the host's start. The command and the archiver's arguments are read from
# the build's own add-on and printed. Each side runs FILES times in a dash loop, one folder each,
# so that no bash start weighs on either.
# Usage: bench/startBench.sh [BUILD_OR_PREFIX] [ROUNDS] [FILES]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/bench/alternate.sh"
bench_locate "${1:-$root/build}"
rounds=${2:-30}
files=${3:-10}
image=$addons/Packlet

bench_one_file_folders "$image" "$files"
{
	echo "the add-on's command, which $bench_shell_path $bench_shell_options runs (A of the second):"
	printf '%s\n' "$bench_shell" | sed 's/^/  | /'
	echo "the bare archiver (A of the first), its output the archive: ${archiver[*]}"
}

archive=$bench_sample.zip
clean() { rm -f "$scratch"/[0-9]*/*.zip; }
bare() {
	sh -c 'set -C; for d in '"$folders"'; do cd "$d" && "$@" >'"$archive"'; cd ..; done' sh \
		"${archiver[@]}"
}
shell() {
	local run="$bench_shell_path $bench_shell_options \"\$1\" $bench_redirect$archive"
	sh -c 'set -C; for d in '"$folders"'; do cd "$d" && '"$run"'; cd ..; done' sh "$bench_fixed"
}
packlet() {
	sh -c 'for d in '"$folders"'; do "$1" --display none "$2" "$d" '"$bench_sample"'; done' sh \
		"$host" "$image"
}

bench_alternate "one small file: A the bare archiver, B the host" "$rounds" clean bare packlet \
	"$files" "$files"
bench_alternate "one small file: A the shell running the add-on's command, B the host" "$rounds" \
	clean shell packlet "$files" "$files"
