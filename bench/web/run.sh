#!/usr/bin/env bash
# The web server under 64 concurrent clients, side by side with nginx serving
# the same bytes as a static file, both on loopback. Three pages: the
# recent-calls page with 100 and with 10,000 calls, and the journal page of a
# 5 MB journal. Each page gets a fresh service; its peak memory (VmHWM) is
# read after the run. Run by hand:
#   bench/web/run.sh [BUILD_DIR] [SECONDS]
# SCENARIOS="calls-100 calls-10000 journal-5MB" picks some of the pages.
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD
build=${1:-build-bench}
seconds=${2:-10}
clients=64
threads=4
journal_bytes=$((5 * 1024 * 1024))
scenarios=${SCENARIOS:-calls-100 calls-10000 journal-5MB}

for tool in wrk nginx curl python3; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done

cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOLT_BUILD_BENCH=ON -DZOLT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target zoltsvc web_bench_setup zolt_stage_resources >/dev/null

load_start=$(cut -d' ' -f1-3 /proc/loadavg)
work=$(mktemp -d)
svc_pid=""
nginx_pid=""
stop() {
  if [ -n "$1" ]; then kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; fi
}
cleanup() {
  stop "$svc_pid"
  stop "$nginx_pid"
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}
wait_port() {
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$1/" && return 0
    sleep 0.1
  done
  echo "run.sh: nothing answers on port $1" >&2
  exit 1
}
rps() { awk '/Requests\/sec/ {print $2}' "$1"; }
latency() { awk '/^ +99%/ {print $2}' "$1"; }
errors() { awk '/Non-2xx|Socket errors/ {printf "%s ", $0}' "$1"; }

# nginx's worker runs as another user: the pages it serves must be readable.
chmod 755 "$work"
mkdir -p "$work/www" "$work/nginx"
chmod 755 "$work/www"
nginx_port=$(free_port)
# One worker, like the service's one thread; files sent by the kernel and
# the header packed with the start of the file, as nginx is usually run.
cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  default_type text/html;
  sendfile on;
  tcp_nopush on;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
    keepalive_timeout 0;
  }
}
CONF
nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
nginx_pid=$!
wait_port "$nginx_port"

bench() {
  code=$(curl -s -o /dev/null -w '%{http_code}' "$1")
  [ "$code" = 200 ] || { echo "run.sh: $1 answers $code" >&2; exit 1; }
  wrk -t"$threads" -c"$clients" -d"${seconds}s" --timeout 30s --latency -H 'Connection: close' "$1"
}

summary=$work/summary.txt
printf '%-14s %10s %12s %10s %10s %9s %9s %s\n' page bytes zoltsvc nginx ratio p99-svc peak-MB notes >"$summary"

# scenario NAME CALLS JOURNAL_BYTES PATH FILE
scenario() {
  local name=$1 calls=$2 jbytes=$3 path=$4 file=$5
  case " $scenarios " in *" $name "*) ;; *) return 0 ;; esac
  local home=$work/home-$name
  mkdir -p "$home"
  cp -a "$src/resources/." "$home/"
  local port
  port=$(free_port)
  "$build/bench/web_bench_setup" "$home" "$port" "$calls" "$jbytes"
  ZOLT_HOME=$home "$build/stage/zoltsvc" -gc >"$work/zoltsvc-$name.log" 2>&1 &
  svc_pid=$!
  wait_port "$port"

  # The same page, as nginx will serve it.
  curl -s -o "$work/www/$file" "http://127.0.0.1:$port/$path"
  chmod 644 "$work/www/$file"
  local bytes
  bytes=$(stat -c %s "$work/www/$file")

  echo "== $name: zoltsvc, $clients clients, ${seconds}s, $bytes bytes"
  bench "http://127.0.0.1:$port/$path" | tee "$work/svc-$name.txt"
  local peak
  peak=$(awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$svc_pid/status")
  echo "== $name: nginx, the same bytes as a static file"
  bench "http://127.0.0.1:$nginx_port/$file" | tee "$work/nginx-$name.txt"
  stop "$svc_pid"
  svc_pid=""

  local s n
  s=$(rps "$work/svc-$name.txt")
  n=$(rps "$work/nginx-$name.txt")
  printf '%-14s %10s %12s %10s %10s %9s %9s %s\n' "$name" "$bytes" "$s" "$n" \
    "$(python3 -c "import sys; print('%.3f' % (float(sys.argv[1]) / float(sys.argv[2])))" "$s" "$n")" \
    "$(latency "$work/svc-$name.txt")" "$peak" "$(errors "$work/svc-$name.txt")" >>"$summary"
}

scenario calls-100 100 0 calls calls100.html
scenario calls-10000 10000 0 calls calls10000.html
scenario journal-5MB 100 "$journal_bytes" "journal?dt=12-13-2026_Sys.txt" journal.html

echo "== summary (requests/s; ratio = zoltsvc / nginx; peak-MB = the service's VmHWM)"
echo "load average at the start: $load_start, at the end: $(cut -d' ' -f1-3 /proc/loadavg), cores: $(nproc)"
cat "$summary"
