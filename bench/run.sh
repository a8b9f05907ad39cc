#!/usr/bin/env bash
# Builds the benchmarks in build-bench, installs the download tools they compare against
# when missing, then runs the network benchmark and the scan benchmark. Stops by itself.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-missing.sh \
  cmake g++ ninja-build pkg-config libbenchmark-dev libcurl4-openssl-dev libpcre2-dev libxml2-dev \
  wget wget2 aria2 nghttp2-client nginx-light libnginx-mod-http-echo iproute2 python3

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DIMGARNER_WERROR=ON \
  -DIMGARNER_BUILD_BENCH=ON -DIMGARNER_BUILD_APP=OFF -DIMGARNER_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench --target imgarner-cli NetBench ScanBench

# The other tools open a connection per picture at once; give them the room they take.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

echo "== Network: one page collected by each tool"
status=0
build-bench/bench/NetBench --cli build-bench/cli/imgarner-cli "$@" || status=$?
echo
echo "== Servers that protect themselves: each tool against nginx"
build-bench/bench/NetBench --cli build-bench/cli/imgarner-cli --models none,conn,req,queue,h2,python \
  --counts 300,2000 || status=$?
build-bench/bench/NetBench --cli build-bench/cli/imgarner-cli --models none \
  --counts 20000 --soft-open-files 1024 --tools imgarner || status=$?
echo
echo "== Scan: the collector's work on one page, without the network"
build-bench/bench/ScanBench
# NetBench ends with 1 when imgarner lost a picture.
exit "$status"
