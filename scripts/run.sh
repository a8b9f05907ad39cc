#!/usr/bin/env bash
# Installs what the window needs, builds only the window and opens it (under Xvfb when there
# is no display).
set -euo pipefail
cd "$(dirname "$0")/.."

# The packages of scripts/setup.sh that configuring and building the window need.
scripts/install-missing.sh \
  cmake g++ ninja-build pkg-config libgtest-dev qt6-base-dev qt6-webengine-dev \
  libcurl4-openssl-dev libpcre2-dev fonts-wqy-microhei xvfb xauth

# Configured as scripts/setup.sh configures it, so that both share the build folder.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIMGARNER_WERROR=ON >/dev/null
cmake --build build --target imgarner

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset); starting a virtual one" \
    "with xvfb-run" >&2
  exec xvfb-run -a build/app/imgarner "$@"
fi
exec build/app/imgarner "$@"
