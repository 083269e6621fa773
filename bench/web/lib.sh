# Shared by the web benchmarks: the Release build, free ports, and a service
# in a fresh installation folder. Source it after setting src and build.

build_programs() {
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOLT_BUILD_BENCH=ON \
    -DZOLT_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target zoltsvc web_bench_setup zolt_stage_resources >/dev/null
}

# A work folder, removed at exit with the service (svc_pid) and nginx
# (nginx_pid) stopped.
start_work() {
  work=$(mktemp -d)
  svc_pid=""
  nginx_pid=""
  trap 'stop_pid "$svc_pid"; stop_pid "$nginx_pid"; rm -rf "$work"' EXIT
}

free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

wait_port() {
  for _ in $(seq 300); do
    curl -s -o /dev/null "http://127.0.0.1:$1/" && return 0
    sleep 0.1
  done
  echo "$0: nothing answers on port $1" >&2
  exit 1
}

stop_pid() {
  if [ -n "$1" ]; then kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; fi
}

# start_service HOME PORT CALLS JOURNAL_BYTES LOG: an installation folder
# with CALLS calls, web access on PORT, and zoltsvc running in it; sets svc_pid.
# WEB_JOURNAL=0 in the environment switches the web journal off.
start_service() {
  local home=$1 port=$2
  mkdir -p "$home"
  cp -a "$src/resources/." "$home/"
  "$build/bench/web_bench_setup" "$home" "$port" "$3" "$4" "${WEB_JOURNAL:-1}"
  ZOLT_HOME=$home "$build/stage/zoltsvc" -gc >"$5" 2>&1 &
  svc_pid=$!
  wait_port "$port"
}

# CPU seconds (user + system) a process has used, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# long_list_bench SCRIPT CALLS ROUNDS: bench/web/SCRIPT.py against a fresh
# service holding CALLS calls in its recent-calls list; sets svc_pid.
long_list_bench() {
  build_programs
  start_work
  local port
  port=$(free_port)
  echo "== $2 calls in the recent-calls list"
  start_service "$work/home" "$port" "$2" 0 "$work/zoltsvc.log"
  /usr/bin/python3 "$src/bench/web/$1.py" "$port" "$work/home" --rounds "$3"
}
