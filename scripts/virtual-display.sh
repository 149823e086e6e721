# shellcheck shell=bash
# Sourced by the scripts that run the program on a virtual X display.

# end_process PID: asks a child to end, then forces it after 5 s: a program
# whose close waits for a server that does not answer keeps going.
end_process() {
  local pid=$1 state
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null) || break
    [[ $state != Z ]] || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# start_virtual_display WORK_DIR: starts Xvfb (1024 × 768) on a display
# number it picks itself, waits until it accepts clients, exports DISPLAY
# and sets xvfb_pid. Returns 1, with Xvfb's log on stderr, when it fails.
start_virtual_display() {
  local work=$1
  # -noreset: by default the server resets when its last client leaves and
  # drops a client that connected meanwhile (the program got "could not
  # connect to display" while xdotool came and went). Four loops of xprop
  # against one server: 21 and 58 of 1200 connects failed without it, 0 with.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
    3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ ! -s $work/display ]]; then
    cat "$work/xvfb.log" >&2
    return 1
  fi
  DISPLAY=:$(<"$work/display")
  export DISPLAY
}
