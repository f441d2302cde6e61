#!/usr/bin/env bash
# Compile time of a clean clone on 2 cores, in one run: cold (an empty compile cache)
# and warm (a second clone in another folder after the first one built, as CI runs
# after a developer's build). Prints minutes and the compile cache's hit rate.
#   bench/build_time.sh [extra cmake flags, e.g. -DCMAKE_UNITY_BUILD=ON]
# The interface's npm build is left out (-DVELKOR_WEB=OFF): this measures the C++.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/velkor-build-time.XXXXXX)
trap 'rm -rf "$work"' EXIT
export CCACHE_DIR="$work/ccache"  # a cache of its own, so "cold" is cold
command -v ccache >/dev/null || { echo "ccache fehlt (tools/install-deps)"; exit 1; }

for run in cold warm; do
  git clone -q "$repo" "$work/$run"
  ccache -z >/dev/null
  start=$(date +%s.%N)
  cmake -S "$work/$run" -B "$work/$run/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELKOR_WEB=OFF "$@" >/dev/null
  cmake --build "$work/$run/build" -j 2 >/dev/null
  end=$(date +%s.%N)
  hits=$(ccache --print-stats | awk -F'\t' '$1=="direct_cache_hit"||$1=="preprocessed_cache_hit"{h+=$2} $1=="cache_miss"{m+=$2} END{printf "%d %d", h, m}')
  read -r h m <<<"$hits"
  awk -v run="$run" -v s="$start" -v e="$end" -v h="$h" -v m="$m" 'BEGIN {
    t = h + m; printf "%-5s %6.1f min  Cache-Treffer %d von %d (%.1f %%)\n", run, (e - s) / 60, h, t, t ? 100 * h / t : 0 }'
done
