#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/
# (its own folder, beside the users' build/) and runs them all with CTest under a private
# Xvfb server, as scripts/test.sh does. Any sanitizer report fails its test: undefined
# behaviour halts the process, and a leak fails it at exit unless lsan_suppressions.txt
# names it (leaks inside system libraries the program cannot free). Arguments go to ctest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
source scripts/xvfb.sh

bash scripts/setup.sh
build_jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
test_jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}

# Set before the build too: the build lists each test binary's cases by running it.
export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1
export LSAN_OPTIONS="suppressions=$here/scripts/lsan_suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRV_SANITIZE=ON -DQRV_WERROR=ON \
  >build-asan-configure.log 2>&1 || { cat build-asan-configure.log; exit 1; }
cmake --build build-asan -j"$build_jobs"

start_xvfb
echo "sanitize: DISPLAY=$DISPLAY"
ctest --test-dir build-asan --output-on-failure -j"$test_jobs" "$@"
