#!/usr/bin/env bash
# Times each entry of a run against the plain dash loop that runs the very command the add-on runs,
# through sh -c as system() does, over COUNT files of 300 bytes with no display: for Packlet and
# for Crushlet, the command read from the build's own add-on and printed.
# Usage: bench/entryBench.sh [BUILD_OR_PREFIX] [ROUNDS] [COUNT...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/bench/alternate.sh"
bench_locate "${1:-$root/build}"
rounds=${2:-5}
shift $(($# > 2 ? 2 : $#))
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(200 1000)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

clean() { find "$folder" -name '*.zip' -delete -o -name '*.tgz' -delete; }
plainLoop() { sh -c "$bench_loop" sh "$bench_prefix" "$bench_suffix" "${bench_names[@]}"; }
addOn() { "$host" --display none "$image" "$folder" "${bench_names[@]}"; }

# Each add-on's command, read once for a sample entry of the same kind of name.
declare -A loops prefixes suffixes
for addOnName in Packlet Crushlet; do
	mkdir "$scratch/sample-$addOnName"
	bench_files "$scratch/sample-$addOnName" 1
	bench_sample=${bench_names[0]}
	bench_command "$addons/$addOnName" "$scratch/sample-$addOnName" "$bench_sample"
	suffix=.zip
	[ "$addOnName" = Crushlet ] && suffix=.tgz
	bench_entry_loop "$suffix"
	loops[$addOnName]=$bench_loop
	prefixes[$addOnName]=$bench_prefix
	suffixes[$addOnName]=$bench_suffix
	echo "$addOnName's command for $bench_sample, which A runs with" \
		"$bench_shell_path $bench_shell_options in a dash loop:"
	printf '%s\n' "$bench_shell" | sed 's/^/  | /'
done

for count in "${counts[@]}"; do
	folder=$scratch/$count
	bench_files "$folder" "$count"
	cd "$folder"
	for addOnName in Packlet Crushlet; do
		image=$addons/$addOnName
		bench_loop=${loops[$addOnName]}
		bench_prefix=${prefixes[$addOnName]}
		bench_suffix=${suffixes[$addOnName]}
		bench_alternate "$count files, per entry: A the dash loop of $addOnName's command, B $addOnName" \
			"$rounds" clean plainLoop addOn "$count" "$count"
	done
	cd "$scratch"
done
