#!/usr/bin/env bash
# Installs, with apt-get as root, every Debian package that building, testing and
# running Quorvane needs. Packages already present are skipped, so on a prepared
# machine this returns in about a second. The package manager's own output goes to
# build-setup.log; this prints one line per step, and the log's last lines if a step fails.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
log="$here/build-setup.log"

packages=(
  build-essential cmake pkg-config g++ clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev-tools qt6-qpa-plugins
  libsqlite3-dev libsodium-dev libtomlplusplus-dev
  libfreetype-dev libx11-dev libxrandr-dev libpng-dev
  xvfb xauth x11-utils icewm
  python3
  fonts-nanum fonts-dejavu-core fonts-dejavu-extra
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  echo "setup: all ${#packages[@]} packages present"
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
  echo "setup: missing packages: ${missing[*]}" >&2
  echo "setup: run this script as root (or install them with apt-get) and try again" >&2
  exit 1
fi

# Runs one step with its output appended to the log; on failure shows the log's tail.
step() {
  local what=$1
  shift
  echo "setup: $what"
  echo "=== $what: $*" >>"$log"
  if ! "$@" >>"$log" 2>&1; then
    echo "setup: $what failed; the last lines of $log:" >&2
    tail -n 25 "$log" >&2
    exit 1
  fi
}

: >"$log"
export DEBIAN_FRONTEND=noninteractive
echo "setup: ${#missing[@]} of ${#packages[@]} packages missing (details in $log)"
step "updating the package lists" apt-get update
step "installing ${missing[*]}" apt-get install -y --no-install-recommends "${missing[@]}"
echo "setup: done"
