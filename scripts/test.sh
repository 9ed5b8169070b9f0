#!/usr/bin/env bash
# Builds everything into build/ and runs every test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
be_setup
cd "$be_root"
be_build build
be_test build
