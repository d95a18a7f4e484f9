#!/usr/bin/env bash
# Installs what is missing, builds Quorvane and starts it against the built-in simulated
# notebook (or the scenario and options given: see README.md). Arguments go to the program.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >build-configure.log 2>&1 \
  || { cat build-configure.log; exit 1; }
cmake --build build -j"$(nproc)"

if [[ -x build/bin/quorvane ]]; then
  if [[ -z "${DISPLAY:-}" && " $* " != *" --headless "* ]]; then
    echo "run: no DISPLAY; running headless on virtual time (pass a display to see the windows)"
    exec build/bin/quorvane --headless --trace --until 60 "$@"
  fi
  exec build/bin/quorvane "$@"
fi
echo "run: the program binary is not built yet (build/bin/quorvane missing)." >&2
echo "run: what exists so far is the platform layer and its tests: run scripts/test.sh." >&2
exit 1
