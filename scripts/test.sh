#!/usr/bin/env bash
# Installs what is missing, builds the configuration users get (Release, as scripts/run.sh
# builds it) into build/ with the tests and benchmarks, warnings as errors, and runs every
# test with CTest. Tests that need a display get a private Xvfb server started here, with the
# icewm window manager (its taskbar has a notification area for the real tray icon); the rest
# run on Qt's offscreen platform or need no display at all. Arguments go to ctest.
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL limit the jobs (default: all cores).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
source scripts/xvfb.sh

bash scripts/setup.sh
build_jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
test_jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQRV_BENCH=ON -DQRV_WERROR=ON >build-configure.log 2>&1 \
  || { cat build-configure.log; exit 1; }
cmake --build build -j"$build_jobs"

start_xvfb
start_icewm
echo "test: DISPLAY=$DISPLAY (icewm)"
ctest --test-dir build --output-on-failure -j"$test_jobs" "$@"
