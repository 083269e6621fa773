#!/usr/bin/env bash
# Requests per second and latency of the recent-calls page (100 calls) under
# 64 concurrent clients, from zoltsvc's web server and from nginx serving the
# same page as a static file, both on loopback. Run by hand:
#   bench/web/run.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD
build=${1:-build-bench}
seconds=${2:-10}
calls=100
clients=64
threads=4

for tool in wrk nginx curl python3; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done

cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOLT_BUILD_BENCH=ON -DZOLT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target zoltsvc web_bench_setup zolt_stage_resources >/dev/null

work=$(mktemp -d)
svc_pid=""
nginx_pid=""
cleanup() {
  [ -n "$svc_pid" ] && kill "$svc_pid" 2>/dev/null && wait "$svc_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}
wait_port() {
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$1/$2" && return 0
    sleep 0.1
  done
  echo "run.sh: nothing answers on port $1" >&2
  exit 1
}

home=$work/home
mkdir -p "$home"
cp -a "$src/resources/." "$home/"
svc_port=$(free_port)
"$build/bench/web_bench_setup" "$home" "$svc_port" "$calls"
ZOLT_HOME=$home "$build/stage/zoltsvc" -gc >"$work/zoltsvc.log" 2>&1 &
svc_pid=$!
wait_port "$svc_port" calls

# The same page, as nginx will serve it.
mkdir -p "$work/www" "$work/nginx"
curl -s -o "$work/www/calls" "http://127.0.0.1:$svc_port/calls"
# nginx's worker runs as another user: let it read the page.
chmod 755 "$work" "$work/www"
chmod 644 "$work/www/calls"
rows=$(grep -o 'del?call=' "$work/www/calls" | wc -l)
[ "$rows" -eq "$calls" ] || { echo "run.sh: the page shows $rows calls, not $calls" >&2; exit 1; }

nginx_port=$(free_port)
# One worker, like the service's one thread.
cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  default_type text/html;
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
wait_port "$nginx_port" calls

bench() {
  code=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$1/calls")
  [ "$code" = 200 ] || { echo "run.sh: port $1 answers $code" >&2; exit 1; }
  wrk -t"$threads" -c"$clients" -d"${seconds}s" --latency -H 'Connection: close' "http://127.0.0.1:$1/calls"
}
echo "== zoltsvc web server: $calls calls, $clients clients, ${seconds}s"
bench "$svc_port" | tee "$work/svc.txt"
echo "== nginx, the same page as a static file"
bench "$nginx_port" | tee "$work/nginx.txt"

rps() { awk '/Requests\/sec/ {print $2}' "$1"; }
echo "== summary"
printf 'page size: %s bytes\n' "$(stat -c %s "$work/www/calls")"
printf 'zoltsvc: %s req/s\nnginx:   %s req/s\n' "$(rps "$work/svc.txt")" "$(rps "$work/nginx.txt")"
python3 -c "import sys; print('zoltsvc / nginx = %.3f' % (float(sys.argv[1]) / float(sys.argv[2])))" \
  "$(rps "$work/svc.txt")" "$(rps "$work/nginx.txt")"
