#!/usr/bin/env bash
# screenshot.sh [--sql STATEMENT] OUT.png [ARGS...]: starts build/lekerdez with
# ARGS on a virtual X display, waits for it to draw (SCREENSHOT_DELAY seconds,
# default 3), saves the whole screen to OUT.png, then ends the program and the
# display. With --sql, STATEMENT is typed into the editor (replacing its text)
# and run with Ctrl+Enter before the picture is taken, as a user would.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
die() { echo "screenshot: $*" >&2; exit 1; }
usage() { echo "usage: screenshot.sh [--sql STATEMENT] OUT.png [ARGS...]" >&2; exit 2; }

statement=""
if [[ ${1:-} == --sql ]]; then
  [[ $# -ge 2 ]] || usage
  statement=$2
  shift 2
fi
[[ $# -ge 1 ]] || usage
out=$(realpath -m -- "$1")
shift
program=$root/build/lekerdez
[[ -x $program ]] || die "$program not found; build first (scripts/build.sh)"
command -v Xvfb >/dev/null || die "Xvfb not found (scripts/install-deps.sh installs it)"
command -v import >/dev/null || die "import not found (scripts/install-deps.sh installs imagemagick)"
[[ -z $statement ]] || command -v xdotool >/dev/null \
  || die "xdotool not found (scripts/install-deps.sh installs it)"
# shellcheck source=scripts/virtual-display.sh
source "$root/scripts/virtual-display.sh"

work=$(mktemp -d)
xvfb_pid="" app_pid=""
cleanup() {
  local pid
  for pid in $app_pid $xvfb_pid; do
    end_process "$pid"
  done
  rm -rf -- "$work"
}
trap cleanup EXIT

start_virtual_display "$work" || die "Xvfb did not start"

QT_QPA_PLATFORM=xcb "$program" "$@" &
app_pid=$!
sleep "${SCREENSHOT_DELAY:-3}"
if ! kill -0 "$app_pid" 2>/dev/null; then
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
  die "the program ended (exit code $status) before the screenshot"
fi
if [[ -n $statement ]]; then
  form=""
  for id in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true); do
    [[ $(xdotool getwindowname "$id") == Form1 ]] && form=$id
  done
  [[ -n $form ]] || die "no window Form1 to type the statement into (an error box?)"
  # No window manager: the window is given the focus, then clicked into at
  # the editor (right of the grid, below its caption).
  xdotool windowfocus --sync "$form" mousemove --window "$form" 640 100 click 1
  sleep 0.3
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 10 -- "$statement"
  xdotool key --clearmodifiers ctrl+Return
  # The pointer moved off the window, so that no button shows it hovering.
  xdotool mousemove 1000 750
  sleep 1
fi
import -window root "$out"
echo "screenshot: saved $out"
