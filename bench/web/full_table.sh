#!/usr/bin/env bash
# The web server's memory and descriptors with its table full: a fresh
# service whose open-file limit gives a table of SLOTS connections (the
# limit its start would raise to is set first), then as many connections as
# the table holds, from as many loopback addresses as their share needs, of
# each kind in turn: silent ones, requests sent in part, and replies of a
# large file that their clients never read. Prints the service's resident
# memory and open descriptors idle and at full table, and the memory per
# connection. Run by hand:
#   bench/web/full_table.sh [BUILD_DIR] [SLOTS]
# KINDS="silent partial unread" changes the kinds.
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD
build=${1:-build-bench}
slots=${2:-4096}
kinds=${KINDS:-silent partial unread}

for tool in curl prlimit; do
  command -v "$tool" >/dev/null || { echo "full_table.sh: $tool is missing" >&2; exit 1; }
done
. "$src/bench/web/lib.sh"
build_programs

start_work
# The clients hold a socket each.
ulimit -n $((slots * 2 + 1024)) 2>/dev/null || ulimit -n "$(ulimit -Hn)"
limit=$((256 + 2 * slots))

for kind in $kinds; do
  port=$(free_port)
  home=$work/home-$kind
  mkdir -p "$home/WWW"
  head -c $((16 * 1024 * 1024)) /dev/zero >"$home/WWW/big.bin"
  # The service inherits the lowered limit as both soft and hard.
  (ulimit -Hn "$limit" && ulimit -Sn "$limit" && start_service "$home" "$port" 100 0 "$work/zoltsvc-$kind.log" \
    && echo "$svc_pid" >"$work/pid" && wait "$svc_pid") &
  runner=$!
  for _ in $(seq 300); do [ -s "$work/pid" ] && break; sleep 0.1; done
  svc_pid=$(cat "$work/pid")
  rm -f "$work/pid"
  wait_port "$port"
  echo "== $kind: a table of $slots"
  /usr/bin/python3 "$src/bench/web/full_table.py" "$port" "$svc_pid" --slots "$slots" --kind "$kind"
  stop_pid "$svc_pid"
  wait "$runner" 2>/dev/null || true
  svc_pid=""
done
