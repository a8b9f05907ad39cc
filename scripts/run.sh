#!/usr/bin/env bash
# Installs what the window needs, builds only the window and opens it (under Xvfb when there
# is no display).
set -euo pipefail
cd "$(dirname "$0")/.."

# The packages scripts/setup.sh installs, read from its install-missing.sh call so that the two
# lists never drift apart; only the build differs.
packages=$(sed -n '/^scripts\/install-missing.sh/,/^$/p' scripts/setup.sh \
  | sed 's/scripts\/install-missing.sh//; s/\\//g')
[ -n "$packages" ] || { echo "run.sh: no package list found in scripts/setup.sh" >&2; exit 1; }
# shellcheck disable=SC2086  # one package a word
scripts/install-missing.sh $packages

# Configured as scripts/setup.sh configures it, so that both share the build folder.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIMGARNER_WERROR=ON >/dev/null
cmake --build build --target imgarner

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset); starting a virtual one" \
    "with xvfb-run" >&2
  exec xvfb-run -a build/app/imgarner "$@"
fi
exec build/app/imgarner "$@"
