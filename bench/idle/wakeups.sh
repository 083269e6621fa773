#!/usr/bin/env bash
# Counts how often the answering service and the desktop program wake up
# while nothing happens (no call, no web client): context switches of all
# their threads over a stretch of idle time, from /proc, counting threads
# that start or end within it.
#
#   bench/idle/wakeups.sh [BUILD] [SECONDS] [SETTLE]
#   (BUILD: ./build by default; 10 s measured after 5 s to settle)
#
# Each program runs on a fresh copy of BUILD's staged installation in a
# temporary folder; the desktop runs on the offscreen platform and starts
# the service as it always does. Prints wake-ups per second for each: the
# service alone, then the desktop with the processes it started, measured
# over the same stretch, each against its target.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
seconds=${2:-10}
settle=${3:-5}

# What each program may do while idle, in wake-ups a second.
target() {
  case "$1" in
    zoltdesk) echo 1 ;;
    *) echo 0.1 ;;
  esac
}

measure() { # NAME=PID ...: all over the same stretch, after the settling time
  local name count
  sleep "$settle"
  # Threads that start or end inside the stretch count too: each thread is
  # followed on its own (switches.py), not the sum of those alive at both ends.
  /usr/bin/python3 bench/idle/switches.py "$seconds" "$@" |
    while IFS=$'\t' read -r name count; do
      awk -v n="$name" -v d="$count" -v s="$seconds" -v t="$(target "$name")" \
        'BEGIN {r = d / s; printf "%s: %d wake-ups in %d s, %.1f a second (target at most %s: %s)\n",
                n, d, s, r, t, r <= t ? "met" : "MISSED"}'
    done
}

# The processes of the installation in HOME that run PROGRAM, as NAME=PID.
started() { # HOME PROGRAM...
  local home=$1 environ pid comm
  shift
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    comm=$(cat /proc/"$pid"/comm 2>/dev/null || true)
    for program in "$@"; do
      if [ "$comm" = "$program" ] &&
        tr '\0' '\n' <"$environ" 2>/dev/null | grep -qx "ZOLT_HOME=$home"; then
        echo "$program (started by zoltdesk)=$pid"
      fi
    done
  done 2>/dev/null
}

home=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$home"' EXIT

cp -a "$build/stage" "$home/svc"
ZOLT_HOME="$home/svc" "$home/svc/zoltsvc" -gc >"$home/svc.log" 2>&1 &
svc=$!
measure zoltsvc="$svc"
kill "$svc"
wait "$svc" 2>/dev/null || true

cp -a "$build/stage" "$home/desk"
ZOLT_HOME="$home/desk" QT_QPA_PLATFORM=offscreen "$home/desk/zoltdesk" >"$home/desk.log" 2>&1 &
desk=$!
# The desktop starts its service as it loads: found once it has.
sleep 2
mapfile -t others < <(started "$home/desk" zoltsvc postwick)
settle=$((settle > 2 ? settle - 2 : 0))
measure zoltdesk="$desk" "${others[@]}"
kill "$desk"
wait "$desk" 2>/dev/null || true
# The service the desktop started goes too.
for entry in $(started "$home/desk" zoltsvc postwick | sed 's/.*=//'); do
  kill "$entry" 2>/dev/null || true
done
