#!/usr/bin/env bash
# on-virtual-display.sh PROGRAM [ARGS...]: runs a test program as on a
# desktop with a screen reader: on an Xvfb display of its own with Qt's xcb
# platform, and Qt's accessibility on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON) over
# a private session bus, so that nothing of a user's desktop session is
# reached. Exits with the program's status.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=scripts/virtual-display.sh
source "$root/scripts/virtual-display.sh"
for tool in Xvfb dbus-run-session dbus-send; do
  command -v "$tool" >/dev/null \
    || { echo "$tool not found (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [[ -z $xvfb_pid ]] || end_process "$xvfb_pid"
  rm -rf -- "$work"
}
trap cleanup EXIT

start_virtual_display "$work" || { echo "Xvfb did not start" >&2; exit 1; }
# Qt's bridge waits for the accessibility bus to be there, as a screen
# reader's start brings it; the test starts it first.
status=0
dbus-run-session -- bash -c '
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null || exit 1
  exec env QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@"' bash "$@" \
  2> >(grep -v 'Failed to set fd limit' >&2) || status=$?
exit "$status"
