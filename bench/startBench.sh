#!/usr/bin/env bash
# Times the host archiving one small file with no display against a bare `zip` of the same file
# and against `sh -c zip`, alternated in one loop: what a run costs beyond the archiver is the
# host's start and its one shell (no X library is loaded for it).
# Usage: bench/startBench.sh [BUILD_OR_PREFIX] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/bench/alternate.sh"
bench_locate "${1:-$root/build}"
rounds=${2:-50}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
echo "notes" >"$scratch/notes"
cd "$scratch"

clean() { rm -f "$scratch"/*.zip; }
bare() { zip -ryq notes.zip notes; }
shell() { sh -c "zip -ryq 'notes.zip' 'notes'"; }
packlet() { "$host" --display none "$addons/Packlet" "$scratch" notes; }

bench_alternate "one small file: A bare zip, B the host" "$rounds" clean bare packlet
bench_alternate "one small file: A sh -c zip, B the host" "$rounds" clean shell packlet
