#!/usr/bin/env bash
# Slow clients against a fresh service: 300 of them spread over three
# loopback addresses, each coming back at once when cut off, while an
# ordinary client asks for the recent-calls page one request after the
# other. Two kinds of slow client: requests sent a few bytes at a time, and
# readers of a large file at about 1 KB a second. Run by hand:
#   bench/web/slow_clients.sh [BUILD_DIR] [SECONDS]
# CLIENTS=300 and KINDS="headers reader" change the mix.
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD
build=${1:-build-bench}
seconds=${2:-90}
clients=${CLIENTS:-300}
kinds=${KINDS:-headers reader}

for tool in curl; do
  command -v "$tool" >/dev/null || { echo "slow_clients.sh: $tool is missing" >&2; exit 1; }
done
. "$src/bench/web/lib.sh"
build_programs

start_work
# Each slow client holds a socket, and the service one more for each.
ulimit -n 4096 2>/dev/null || true

for kind in $kinds; do
  port=$(free_port)
  home=$work/home-$kind
  mkdir -p "$home/WWW"
  head -c $((64 * 1024 * 1024)) /dev/zero >"$home/WWW/big.bin"
  start_service "$home" "$port" 100 0 "$work/zoltsvc-$kind.log"
  echo "== $kind: $clients slow clients, ${seconds}s"
  /usr/bin/python3 "$src/bench/web/slow_clients.py" "$port" --clients "$clients" --seconds "$seconds" \
    --kind "$kind"
  journal=$(ls "$home"/Journal/*_WWW.txt 2>/dev/null | head -1)
  [ -n "$journal" ] && echo "web journal: $(wc -l <"$journal") lines, $(stat -c %s "$journal") bytes"
  stop_pid "$svc_pid"
  svc_pid=""
done
