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
import -window root "$out"
echo "screenshot: saved $out"
