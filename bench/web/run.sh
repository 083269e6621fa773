#!/usr/bin/env bash
# The web server under 64 concurrent clients, side by side with nginx serving
# the same bytes as a static file, both on loopback. Three pages: the
# recent-calls page with 100 and with 10,000 calls, and the journal page of a
# 5 MB journal. Each page gets a fresh service; its peak memory (VmHWM) is
# read after the run. Run by hand:
#   bench/web/run.sh [BUILD_DIR] [SECONDS]
# SCENARIOS="calls-100 calls-10000 journal-5MB" picks some of the pages;
# ROUNDS=3 runs each pair that many times, one after the other, since a
# shared machine's figures drift. The CPU time per request of each server
# is the steadiest figure where other work competes for the cores. The
# service writes its web journal, a line per request, unless WEB_JOURNAL=0
# (nginx runs without an access log).
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD
build=${1:-build-bench}
seconds=${2:-10}
rounds=${ROUNDS:-3}
clients=64
threads=4
journal_bytes=$((5 * 1024 * 1024))
scenarios=${SCENARIOS:-calls-100 calls-10000 journal-5MB}

for tool in wrk nginx curl python3; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done

. "$src/bench/web/lib.sh"
build_programs

load_start=$(cut -d' ' -f1-3 /proc/loadavg)
start_work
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

# bench URL PID OUT: wrk against URL; OUT gets wrk's report and a line with
# the CPU time the serving process PID spent per request.
bench() {
  code=$(curl -s -o /dev/null -w '%{http_code}' "$1")
  [ "$code" = 200 ] || { echo "run.sh: $1 answers $code" >&2; exit 1; }
  local before after
  before=$(cpu_ticks "$2")
  wrk -t"$threads" -c"$clients" -d"${seconds}s" --timeout 30s --latency -H 'Connection: close' "$1" >"$3"
  after=$(cpu_ticks "$2")
  awk -v ticks=$((after - before)) -v hz="$(getconf CLK_TCK)" \
    '/requests in/ {printf "cpu per request: %.1f us\n", ticks / hz * 1e6 / $1}' "$3" >>"$3"
}
cpu_per_request() { awk '/cpu per request/ {print $4}' "$1"; }
ratio() { python3 -c "import sys; print('%.3f' % (float(sys.argv[1]) / float(sys.argv[2])))" "$1" "$2"; }

summary=$work/summary.txt
printf '%-12s %5s %8s %9s %9s %6s %8s %8s %9s %9s %7s %s\n' page round bytes zoltsvc nginx ratio \
  p99-svc p99-nginx us/req-svc us/req-ng peak-MB notes >"$summary"

# scenario NAME CALLS JOURNAL_BYTES PATH FILE: ROUNDS rounds of zoltsvc, then
# nginx serving the same bytes as a static file.
scenario() {
  local name=$1 calls=$2 jbytes=$3 path=$4 file=$5
  case " $scenarios " in *" $name "*) ;; *) return 0 ;; esac
  local port
  port=$(free_port)
  start_service "$work/home-$name" "$port" "$calls" "$jbytes" "$work/zoltsvc-$name.log"

  # The same page, as nginx will serve it.
  curl -s -o "$work/www/$file" "http://127.0.0.1:$port/$path"
  chmod 644 "$work/www/$file"
  local bytes worker
  bytes=$(stat -c %s "$work/www/$file")
  worker=$(pgrep -P "$nginx_pid" | head -1)

  for round in $(seq "$rounds"); do
    local svc_out=$work/svc-$name-$round.txt ng_out=$work/nginx-$name-$round.txt
    echo "== $name, round $round: zoltsvc, $clients clients, ${seconds}s, $bytes bytes"
    bench "http://127.0.0.1:$port/$path" "$svc_pid" "$svc_out"
    cat "$svc_out"
    echo "== $name, round $round: nginx, the same bytes as a static file"
    bench "http://127.0.0.1:$nginx_port/$file" "$worker" "$ng_out"
    cat "$ng_out"
    local s n peak
    s=$(rps "$svc_out")
    n=$(rps "$ng_out")
    peak=$(awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$svc_pid/status")
    printf '%-12s %5s %8s %9s %9s %6s %8s %8s %9s %9s %7s %s\n' "$name" "$round" "$bytes" "$s" "$n" \
      "$(ratio "$s" "$n")" "$(latency "$svc_out")" "$(latency "$ng_out")" "$(cpu_per_request "$svc_out")" \
      "$(cpu_per_request "$ng_out")" "$peak" "$(errors "$svc_out")" >>"$summary"
  done
  stop_pid "$svc_pid"
  svc_pid=""
}

scenario calls-100 100 0 calls calls100.html
scenario calls-10000 10000 0 calls calls10000.html
scenario journal-5MB 100 "$journal_bytes" "journal?dt=12-13-2026_Sys.txt" journal.html

echo "== summary (requests/s; ratio = zoltsvc / nginx; p99 latency; CPU time of the serving process"
echo "   per request; peak-MB = the service's VmHWM)"
echo "load average at the start: $load_start, at the end: $(cut -d' ' -f1-3 /proc/loadavg), cores: $(nproc)"
cat "$summary"
