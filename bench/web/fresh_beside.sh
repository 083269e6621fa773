#!/usr/bin/env bash
# The calls page asked for right after a change of a long list, on the
# reference tree's service and on this tree's, side by side (see
# bench/line/lib.sh for the reference). Run by hand:
#   bench/web/fresh_beside.sh [CALLS]
# CALLS is 100000 by default; ROUNDS=3 and BUSY=0 (processes spinning on the
# processor meanwhile, for a busy machine) change.
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD

. "$src/bench/line/lib.sh"
. "$src/bench/web/lib.sh"
prepare_builds
cmake --build "$this_build" --target web_bench_setup >/dev/null
build=$this_build # web_bench_setup writes both installations alike

work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do stop_pid "$p"; done; rm -rf "$work"' EXIT
services=()
for which in ref this; do
  programs=$ref_build
  [ "$which" = this ] && programs=$this_build
  home=$work/$which
  port=$(free_port)
  mkdir -p "$home"
  cp -a "$src/resources/." "$home/"
  "$this_build/bench/web_bench_setup" "$home" "$port" "${1:-100000}" 0 0
  ZOLT_HOME=$home "$programs/stage/zoltsvc" -gc >"$work/$which.log" 2>&1 &
  pids+=($!)
  wait_port "$port"
  services+=("$which:$port:$home")
done
/usr/bin/python3 "$src/bench/web/fresh_beside.py" --rounds "${ROUNDS:-3}" --busy "${BUSY:-0}" "${services[@]}"
