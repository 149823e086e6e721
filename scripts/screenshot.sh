#!/usr/bin/env bash
# screenshot.sh OUT.png [ARGS...]: starts build/lekerdez with ARGS on a
# virtual X display, waits for it to draw (SCREENSHOT_DELAY seconds, default
# 3), saves the whole screen to OUT.png, then ends the program and the display.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
die() { echo "screenshot: $*" >&2; exit 1; }

[[ $# -ge 1 ]] || { echo "usage: screenshot.sh OUT.png [ARGS...]" >&2; exit 2; }
out=$(realpath -m -- "$1")
shift
program=$root/build/lekerdez
[[ -x $program ]] || die "$program not found; build first (scripts/build.sh)"
command -v Xvfb >/dev/null || die "Xvfb not found (scripts/install-deps.sh installs it)"
command -v import >/dev/null || die "import not found (scripts/install-deps.sh installs imagemagick)"
# shellcheck source=scripts/embedded-env.sh
source "$root/scripts/embedded-env.sh"

work=$(mktemp -d)
xvfb_pid="" app_pid=""
# Asks a child to end, then forces it after 5 s: the embedded Firebird
# engine takes SIGTERM for itself, and a program with a box open keeps going.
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

cleanup() {
  local pid
  for pid in $app_pid $xvfb_pid; do
    end_process "$pid"
  done
  rm -rf -- "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it accepts
# clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s $work/display ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; die "Xvfb did not start"; }
  sleep 0.1
done
[[ -s $work/display ]] || die "Xvfb gave no display number within 10 s"
display=:$(<"$work/display")

DISPLAY=$display QT_QPA_PLATFORM=xcb "$program" "$@" &
app_pid=$!
sleep "${SCREENSHOT_DELAY:-3}"
if ! kill -0 "$app_pid" 2>/dev/null; then
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
  die "the program ended (exit code $status) before the screenshot"
fi
import -display "$display" -window root "$out"
echo "screenshot: saved $out"
