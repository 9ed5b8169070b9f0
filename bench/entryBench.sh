#!/usr/bin/env bash
# Times each entry of a run against the plain shell loop that makes the same archives: Packlet
# against `sh -c "zip -ryq 'N.zip' 'N'"` for each file, Crushlet against `tar cvf - N | gzip -9 >
# N.tgz` (and the same through `sh -c`), over COUNT small files with no display.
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
zipLoop() { for n in "${bench_names[@]}"; do sh -c "zip -ryq '$n.zip' '$n'"; done; }
tarLoop() { for n in "${bench_names[@]}"; do tar cvf - "$n" | gzip -9 >"$n.tgz"; done; }
tarShellLoop() { for n in "${bench_names[@]}"; do sh -c "tar cvf - '$n' | gzip -9 > '$n.tgz'"; done; }
packlet() { "$host" --display none "$addons/Packlet" "$folder" "${bench_names[@]}"; }
crushlet() { "$host" --display none "$addons/Crushlet" "$folder" "${bench_names[@]}"; }

for count in "${counts[@]}"; do
	folder=$scratch/$count
	bench_files "$folder" "$count"
	cd "$folder"
	bench_alternate "$count files, per entry: A the sh -c zip loop, B Packlet" "$rounds" clean \
		zipLoop packlet "$count" "$count"
	bench_alternate "$count files, per entry: A the tar | gzip loop, B Crushlet" "$rounds" clean \
		tarLoop crushlet "$count" "$count"
	bench_alternate "$count files, per entry: A the sh -c 'tar | gzip' loop, B Crushlet" "$rounds" \
		clean tarShellLoop crushlet "$count" "$count"
	cd "$scratch"
done
