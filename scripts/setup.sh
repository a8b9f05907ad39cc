#!/usr/bin/env bash
# Installs what the build needs (only what is missing), then configures and builds.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-missing.sh \
  cmake g++ ninja-build pkg-config libgtest-dev libbenchmark-dev qt6-base-dev \
  qt6-webengine-dev libcurl4-openssl-dev libpcre2-dev libxml2-dev fonts-wqy-microhei xvfb \
  xauth libssl-dev libxxhash-dev openssl nginx-light libnginx-mod-http-echo desktop-file-utils \
  appstream qt6-translations-l10n \
  man-db dpkg-dev lintian zlib1g-dev nlohmann-json3-dev libstb-dev python3

# The benchmarks are built too, so that a change that breaks them fails here.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIMGARNER_WERROR=ON \
  -DIMGARNER_BUILD_BENCH=ON
cmake --build build
