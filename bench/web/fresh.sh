#!/usr/bin/env bash
# The calls page asked for right after a change of a long list, on a
# fresh service. Run by hand:
#   bench/web/fresh.sh [BUILD_DIR] [CALLS]
# CALLS is 100000 by default; ROUNDS=3 changes.
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD
build=${1:-build-bench}
calls=${2:-100000}
rounds=${ROUNDS:-3}

. "$src/bench/web/lib.sh"
build_programs

start_work

port=$(free_port)
echo "== $calls calls in the recent-calls list"
start_service "$work/home" "$port" "$calls" 0 "$work/zoltsvc.log"
/usr/bin/python3 "$src/bench/web/fresh.py" "$port" "$work/home" --rounds "$rounds"
