#!/usr/bin/env bash
# Counts how often the answering service and the desktop program wake up
# while nothing happens (no call, no web client): context switches of all
# their threads over a stretch of idle time, from /proc.
#
#   bench/idle/wakeups.sh [BUILD] [SECONDS]   (BUILD: ./build by default; 10 s)
#
# Each program runs on a fresh copy of BUILD's staged installation in a
# temporary folder; the desktop runs on the offscreen platform and starts
# the service as it always does. Prints wake-ups per second for each.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
seconds=${2:-10}
settle=5

switches() { # PID: voluntary and forced switches summed over its threads
  local total=0 n
  for status in /proc/"$1"/task/*/status; do
    n=$(awk '/ctxt_switches/ {s += $2} END {print s + 0}' "$status" 2>/dev/null || echo 0)
    total=$((total + n))
  done
  echo "$total"
}

measure() { # NAME PID
  local before after
  sleep "$settle"
  before=$(switches "$2")
  sleep "$seconds"
  after=$(switches "$2")
  awk -v n="$1" -v d="$((after - before))" -v s="$seconds" \
    'BEGIN {printf "%s: %d wake-ups in %d s, %.1f a second\n", n, d, s, d / s}'
}

home=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$home"' EXIT

cp -a "$build/stage" "$home/svc"
ZOLT_HOME="$home/svc" "$home/svc/zoltsvc" -gc >"$home/svc.log" 2>&1 &
svc=$!
measure zoltsvc "$svc"
kill "$svc"
wait "$svc" 2>/dev/null || true

cp -a "$build/stage" "$home/desk"
ZOLT_HOME="$home/desk" QT_QPA_PLATFORM=offscreen "$home/desk/zoltdesk" >"$home/desk.log" 2>&1 &
desk=$!
measure zoltdesk "$desk"
kill "$desk"
wait "$desk" 2>/dev/null || true
# The service the desktop started goes too.
for environ in /proc/[0-9]*/environ; do
  pid=${environ#/proc/}
  pid=${pid%/environ}
  if tr '\0' '\n' <"$environ" 2>/dev/null | grep -qx "ZOLT_HOME=$home/desk"; then
    kill "$pid" 2>/dev/null || true
  fi
done 2>/dev/null
