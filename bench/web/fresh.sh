#!/usr/bin/env bash
# The calls page asked for right after a change of a long list, on a
# fresh service. Run by hand:
#   bench/web/fresh.sh [BUILD_DIR] [CALLS]
# CALLS is 100000 by default; ROUNDS=3 changes.
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD
build=${1:-build-bench}

. "$src/bench/web/lib.sh"
long_list_bench fresh "${2:-100000}" "${ROUNDS:-3}"
