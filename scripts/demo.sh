#!/usr/bin/env bash
# Builds what the main job needs into build/ and archives a selection with Packlet through the host.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
be_setup
cd "$be_root"
cmake -S . -B build
cmake --build build -j "$(be_jobs)" --target tracker-host Packlet

demo=$(mktemp -d "${TMPDIR:-/tmp}/packlet-demo-XXXXXX")
printf 'Meeting notes\n- archive the selection\n' >"$demo/notes"
mkdir "$demo/photos"
printf 'not really a photo\n' >"$demo/photos/beach.jpg"

echo "+ build/tracker-host build/Packlet $demo notes"
build/tracker-host build/Packlet "$demo" notes
echo "+ ls $demo"
ls "$demo"
echo "+ unzip -l $demo/notes.zip"
unzip -l "$demo/notes.zip"
echo "The scratch folder $demo is left for a look; remove it with: rm -r '$demo'"
