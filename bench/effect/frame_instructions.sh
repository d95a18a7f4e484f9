#!/usr/bin/env bash
# Instructions per frame of the software renderer, counted by callgrind (independent
# of the machine's load): the scene rendered to SECONDS with N and with N + FRAMES
# frames kept, the difference divided by FRAMES. Only renderFrame is counted.
#
#   bench/effect/frame_instructions.sh BUILD_DIR [WxH] [SECONDS] [FRAMES]
set -euo pipefail
build=${1:?build directory}
size=${2:-320x200}
seconds=${3:-3}
frames=${4:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
count() {
    valgrind --tool=callgrind --callgrind-out-file="$work/cg.$1" --toggle-collect='tunnelux::GameApp::renderFrame()' \
        "$build/bin/effect_render" --time "$seconds" --frames "$1" --fps 60 --size "$size" --out "$work/f" \
        >/dev/null 2>"$work/log.$1"
    sed -n 's/^summary: //p' "$work/cg.$1"
}
one=$(count 1)
many=$(count $((frames + 1)))
echo "$size: $(( (many - one) / frames )) instructions per frame (callgrind, $frames frames from ${seconds}s)"
