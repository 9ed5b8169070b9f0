#!/usr/bin/env bash
# Times each entry of a run over 10,000 small files against one over 1,000 (Packlet, no display):
# what an entry costs stays the same however many a run has.
# Usage: bench/scaleBench.sh [BUILD_OR_PREFIX] [ROUNDS] [SMALL] [LARGE]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/bench/alternate.sh"
bench_locate "${1:-$root/build}"
rounds=${2:-3}
small=${3:-1000}
large=${4:-10000}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bench_files "$scratch/large" "$large"
names=("${bench_names[@]}")

clean() { find "$scratch/large" -name '*.zip' -delete; }
fewer() { "$host" --display none "$addons/Packlet" "$scratch/large" "${names[@]:0:small}"; }
more() { "$host" --display none "$addons/Packlet" "$scratch/large" "${names[@]}"; }

bench_alternate "per entry: A $small entries, B $large entries" "$rounds" clean fewer more \
	"$small" "$large"
