#!/usr/bin/env bash
# Installs what is missing, builds Quorvane (Release) and starts it against the built-in
# simulated notebook (or the scenario and options given: see README.md). Arguments go to
# the program. It shares build/ with scripts/test.sh and keeps the options that one set.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >build-configure.log 2>&1 \
  || { cat build-configure.log; exit 1; }
cmake --build build -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target quorvane tunnelux

if [[ -z "${DISPLAY:-}" && " $* " != *" --headless "* ]]; then
  echo "run: no DISPLAY; running headless on virtual time (pass a display to see the windows)"
  exec build/bin/quorvane --headless --trace --until 60 "$@"
fi
exec build/bin/quorvane "$@"
