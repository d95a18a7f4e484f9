# Sourced by the test scripts: starts a private Xvfb server for the tests that need a display.
#   start_xvfb   sets DISPLAY to the new server's display and stops the server when the shell exits.
#   start_icewm  starts the icewm window manager on it, whose taskbar has a notification area, so
#                that the tray icon and its balloons are real; exports QRV_TRAY_EXPECTED=1 once the
#                tray is there (the tray test then fails instead of skipping). Stopped with the server.
# The server picks a free display itself (-displayfd), so parallel runs on one machine never meet.
# -noreset keeps it up between tests: by default Xvfb resets whenever its last client leaves, and a
# connection made during a reset is refused.

xvfb_pid=""
icewm_pid=""
icewm_cfg=""

stop_xvfb() {
  if [[ -n "$icewm_pid" ]]; then
    kill "$icewm_pid" 2>/dev/null || true
    wait "$icewm_pid" 2>/dev/null || true
    icewm_pid=""
  fi
  if [[ -n "$icewm_cfg" ]]; then
    rm -rf "$icewm_cfg"
    icewm_cfg=""
  fi
  if [[ -n "$xvfb_pid" ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  fi
}

start_xvfb() {
  if ! command -v Xvfb >/dev/null; then
    echo "xvfb: Xvfb is not installed (scripts/setup.sh installs it)" >&2
    return 1
  fi
  local dir fifo log number=""
  dir=$(mktemp -d)
  fifo="$dir/display"
  log="$dir/xvfb.log"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x800x24 3>"$fifo" >"$log" 2>&1 &
  xvfb_pid=$!
  trap stop_xvfb EXIT
  # The server writes its display number once it accepts connections; the pipe ends without
  # one if it exits first. The read's limit covers a server that hangs.
  read -r -t 30 number <"$fifo" || true
  if [[ ! "$number" =~ ^[0-9]+$ ]] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "xvfb: Xvfb did not start; the end of its output:" >&2
    tail -n 15 "$log" >&2
    stop_xvfb
    rm -rf "$dir"
    return 1
  fi
  rm -rf "$dir"
  export DISPLAY=":$number"
}

start_icewm() {
  if ! command -v icewm >/dev/null; then
    echo "icewm: icewm is not installed (scripts/setup.sh installs it)" >&2
    return 1
  fi
  local log
  log=$(mktemp)
  # A configuration of its own: the user's icewm settings must not change what tests see.
  icewm_cfg=$(mktemp -d)
  ICEWM_PRIVCFG="$icewm_cfg" icewm >"$log" 2>&1 &
  icewm_pid=$!
  # The tray is ready when the taskbar's notification area window exists; the wait is bounded.
  local tries=0
  until xwininfo -root -tree 2>/dev/null | grep -q '"SystemTray"'; do
    if ! kill -0 "$icewm_pid" 2>/dev/null || (( ++tries > 100 )); then
      echo "icewm: no notification area appeared; the end of its output:" >&2
      tail -n 15 "$log" >&2
      rm -f "$log"
      return 1
    fi
    sleep 0.1
  done
  rm -f "$log"
  export QRV_TRAY_EXPECTED=1
}
