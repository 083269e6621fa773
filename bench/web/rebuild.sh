#!/usr/bin/env bash
# A small page (the options page) asked for again and again while the
# recent-calls page of a long list is rebuilt, on a fresh service. Run by hand:
#   bench/web/rebuild.sh [BUILD_DIR] [CALLS]
# CALLS is 100000 by default; ROUNDS=3 rebuilds.
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD
build=${1:-build-bench}

. "$src/bench/web/lib.sh"
long_list_bench rebuild "${2:-100000}" "${ROUNDS:-3}"
echo "service peak memory: $(awk '/VmHWM/ {printf "%.1f MB", $2 / 1024}' "/proc/$svc_pid/status")"
