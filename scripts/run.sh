#!/usr/bin/env bash
# Sets up, builds and opens the window (under Xvfb when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a build/app/imgarner "$@"
fi
exec build/app/imgarner "$@"
