#!/usr/bin/env bash
# REST read throughput, over HTTP and in-process, side by side in one run:
#   (a) wrk sends GET /rest/v1/roles?select=*&limit=50&order=… over 32 keep-alive
#       connections to a real velkor-server holding ROWS roles in one area;
#       — and once more with the same rows copied into a throw-away PostgreSQL cluster
#       (migrate-to-postgres), when PostgreSQL is installed;
#   (b) rest_inprocess answers the same request through ServerApp::handle in a loop.
# The ratio (a)/(b) is what the transport and the process boundary cost. Also reports
# the server's resident memory when idle. Numbers only; nothing here asserts a time.
#   bench/rest_bench.sh            (BUILD_DIR, ROWS, DURATION, ORDER, THREADS to vary)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build-bench}
ROWS=${ROWS:-100000}
DURATION=${DURATION:-10}
ORDER=${ORDER:-created_at.desc}
THREADS=${THREADS:-$(nproc)}
TARGET="/rest/v1/roles?select=*&limit=50&order=${ORDER}"

command -v wrk >/dev/null || { echo "rest_bench: wrk fehlt (tools/install-deps --test)" >&2; exit 1; }
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELKOR_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target velkor-server rest_inprocess >/dev/null
server_bin="$BUILD_DIR/server/velkor-server"
inprocess_bin="$BUILD_DIR/bench/rest_inprocess"

data=$(mktemp -d)
pid=""
pg_cluster=""
cleanup() {
  if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; wait "$pid" || true; fi
  [[ -n "$pg_cluster" ]] && tools/pg-cluster stop "$pg_cluster"
  rm -rf "$data"
}
trap cleanup EXIT

rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }

# wrk prints latencies as 850.00us, 1.23ms or 1.02s; in microseconds.
to_us() {
  awk -v v="$1" 'BEGIN {
    n = v + 0
    if (v ~ /us$/) print n; else if (v ~ /ms$/) print n * 1000; else if (v ~ /s$/) print n * 1000000; else print n
  }'
}

echo "rest_bench: $ROWS Zeilen anlegen …"
token=$("$inprocess_bin" seed "$data" "$ROWS")

# Starts the server with the given environment, loads it with wrk and stops it again;
# sets http_rps, http_p50, http_p99, rss_idle_kb and rss_after_kb.
measure_http() {
  env VELKOR_PORT=0 "$@" "$server_bin" --data "$data" >"$data/stdout.log" 2>"$data/access.log" &
  pid=$!
  for _ in $(seq 100); do
    grep -q '^Öffentlicher Schlüssel' "$data/stdout.log" 2>/dev/null && break
    sleep 0.1
  done
  url=$(sed -n 's/^Velkor läuft: \(http:[^ ]*\)$/\1/p' "$data/stdout.log")
  apikey=$(sed -n 's/^Öffentlicher Schlüssel (apikey): //p' "$data/stdout.log")
  [[ -n "$url" && -n "$apikey" ]] || { echo "rest_bench: der Server meldet sich nicht" >&2; cat "$data/stdout.log" >&2; exit 1; }
  sleep 1
  rss_idle_kb=$(rss_kb "$pid")

  headers=(-H "apikey: $apikey" -H "Authorization: Bearer $token")
  wrk -t1 -c32 -d2s "${headers[@]}" "$url$TARGET" >/dev/null  # warm up
  http_out=$(wrk -t1 -c32 -d"${DURATION}s" --latency "${headers[@]}" "$url$TARGET")
  if grep -q 'Non-2xx' <<<"$http_out"; then echo "$http_out" >&2; echo "rest_bench: Fehlerantworten" >&2; exit 1; fi
  http_rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$http_out")
  http_p50=$(to_us "$(awk '$1 == "50%" {print $2}' <<<"$http_out")")
  http_p99=$(to_us "$(awk '$1 == "99%" {print $2}' <<<"$http_out")")
  sleep 1
  rss_after_kb=$(rss_kb "$pid")
  kill "$pid"
  wait "$pid"
  pid=""
}

measure_http
sqlite_line=$(printf '%-34s %10.0f %10.0f %10.0f' "(a) HTTP, SQLite" "$http_rps" "$http_p50" "$http_p99")

# The same data copied into a throw-away PostgreSQL cluster, served and loaded alike.
pg_line="(a) HTTP, PostgreSQL: entfällt (PostgreSQL fehlt)"
if pg_url=$(tools/pg-cluster start "$data/pg" 2>/dev/null) && [[ -n "$pg_url" ]]; then
  pg_cluster="$data/pg"
  psql "$pg_url" -qXc "CREATE DATABASE velkor_bench" >/dev/null
  pg_db="${pg_url%/*}/velkor_bench"
  "$server_bin" --data "$data" migrate-to-postgres "$pg_db" >/dev/null
  sqlite_rss=("$rss_idle_kb" "$rss_after_kb")
  sqlite_http_rps=$http_rps
  measure_http VELKOR_DATABASE_URL="$pg_db"
  pg_line=$(printf '%-34s %10.0f %10.0f %10.0f' "(a) HTTP, PostgreSQL" "$http_rps" "$http_p50" "$http_p99")
  rss_idle_kb=${sqlite_rss[0]}
  rss_after_kb=${sqlite_rss[1]}
  http_rps=$sqlite_http_rps
fi

# The in-process loop runs after the server stopped, so the two never share the CPU.
inproc_out=$("$inprocess_bin" loop "$data" "$token" "$TARGET" "$DURATION" "$THREADS")
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" <<<"$inproc_out"; }
in_rps=$(field rps)

printf '\nGET %s  (%s Zeilen, %s s je Lauf, %s Kerne)\n' "$TARGET" "$ROWS" "$DURATION" "$(nproc)"
printf '%-34s %10s %10s %10s\n' "" "Anfr./s" "p50 µs" "p99 µs"
printf '%s\n%s\n' "$sqlite_line" "$pg_line"
printf '%-34s %10.0f %10.0f %10.0f\n' "(b) im Prozess, $THREADS Threads" "$in_rps" "$(field p50_us)" "$(field p99_us)"
printf 'Verhältnis (a, SQLite)/(b): %.2f\n' "$(awk -v a="$http_rps" -v b="$in_rps" 'BEGIN { print a / b }')"
printf 'Antwort: %s Bytes\n' "$(field bytes)"
printf 'Server mit SQLite, Speicher im Leerlauf: %.1f MB vor der Last, %.1f MB danach\n' \
  "$(awk -v k="$rss_idle_kb" 'BEGIN { print k / 1024 }')" "$(awk -v k="$rss_after_kb" 'BEGIN { print k / 1024 }')"
