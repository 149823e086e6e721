#!/usr/bin/env bash
# desktop_test.sh CASE PROGRAM: runs PROGRAM on a virtual X display of its
# own and checks from outside what a user and the window manager see: window
# names as X properties, keys and clicks through the X server, text through
# the clipboard, and what a screen reader hears through AT-SPI. CASE is one
# of caption, error-box, fatal-box, enter-keys, window-keys, hungarian-pick,
# no-locale, redo-keys, drag-drop, screen-reader.
set -euo pipefail
[[ $# -eq 2 ]] || { echo "usage: desktop_test.sh CASE PROGRAM" >&2; exit 2; }
case=$1
program=$(realpath -- "$2")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=scripts/embedded-env.sh
source "$root/scripts/embedded-env.sh"
# shellcheck source=scripts/virtual-display.sh
source "$root/scripts/virtual-display.sh"

for tool in Xvfb xdotool xprop xclip isql-fb; do
  command -v "$tool" >/dev/null || { echo "$tool not found (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid="" app_pid="" bus_pid=""
fail() { echo "FAIL ($case): $*" >&2; exit 1; }

cleanup() {
  local pid
  for pid in $app_pid $bus_pid $xvfb_pid; do end_process "$pid"; done
  rm -rf -- "$work"
}
trap cleanup EXIT

start_virtual_display "$work" || fail "Xvfb did not start"

# A dialect-1 database with a NUMERIC(15,2) amount, which is a DOUBLE there,
# at $work/NAME (default demo.fdb).
make_database() {
  local db=$work/${1:-demo.fdb}
  mkdir -p "$(dirname "$db")"
  LANG=C.UTF-8 isql-fb -q -sqldialect 1 >"$work/isql.log" 2>&1 <<SQL \
    || { cat "$work/isql.log" >&2; fail "isql-fb could not make the database"; }
create database '$db' default character set WIN1250;
create table szamla (osszeg numeric(15,2));
insert into szamla values (123.45);
commit;
SQL
  echo "$db"
}

# start SESSION_LANG ARGS...: the program in that session, on the display;
# a session of "" is none at all (LC_ALL=POSIX, as from a service).
start() {
  local session=(LANG="$1")
  [[ -n $1 ]] || session=(-u LANG LC_ALL=POSIX)
  shift
  env -u LC_ALL -u LANGUAGE "${session[@]}" QT_QPA_PLATFORM=xcb "$program" "$@" \
    >"$work/out.log" 2>&1 &
  app_pid=$!
}

# The program's visible windows, waiting up to 30 s for COUNT of them.
windows_of_program() {
  local count=$1 ids
  for _ in $(seq 300); do
    ids=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true)
    if [[ $(grep -c . <<<"$ids") -ge $count ]]; then
      echo "$ids"
      return
    fi
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/out.log" >&2; fail "the program ended"; }
    sleep 0.1
  done
  cat "$work/out.log" >&2
  fail "no $count visible window(s) of the program within 30 s"
}

# The value of a text property as the window manager reads it.
property() { xprop -id "$1" -notype "$2" | sed -E 's/^[^=]*= "(.*)"$/\1/'; }

window_named() {
  local id
  for id in $(windows_of_program "$2"); do
    [[ $(property "$id" _NET_WM_NAME) == "$1" ]] && { echo "$id"; return; }
  done
  fail "no window named '$1'; the program's windows: $(for id in $(windows_of_program 1); do
    printf "'%s' " "$(property "$id" _NET_WM_NAME)"; done)"
}

expect_caption() {
  local id=$1 caption=$2 name
  for name in _NET_WM_NAME WM_NAME; do
    [[ $(property "$id" $name) == "$caption" ]] \
      || fail "$name is '$(property "$id" $name)', not '$caption'"
  done
}

keys() { xdotool key --clearmodifiers --delay 30 "$@"; }

# The text of the focused text box, through select-all and copy: waits up to
# 5 s for the clipboard to hold something other than the last copy.
copied_text() {
  local text
  keys ctrl+a ctrl+c
  for _ in $(seq 50); do
    text=$(xclip -o -selection clipboard 2>/dev/null || true)
    [[ -n $text && $text != "$(cat "$work/copied" 2>/dev/null)" ]] && break
    sleep 0.1
  done
  printf '%s' "$text" | tee "$work/copied"
}

# Waits up to 30 s for the program to end by itself and checks its exit code
# (not in a subshell: only this shell can wait for its child).
expect_exit_code() {
  local status=0
  for _ in $(seq 300); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "the program did not end"
  wait "$app_pid" || status=$?
  app_pid=""
  [[ $status == "$1" ]] || { cat "$work/out.log" >&2; fail "exit code $status, not $1"; }
}

# A session bus of the test's own with Qt's accessibility on, as on a desktop
# where a screen reader runs: the accessibility bus is started as a screen
# reader's start brings it up, and the program started next joins it.
start_private_bus() {
  local tool out
  for tool in dbus-daemon dbus-send /usr/bin/python3; do
    command -v "$tool" >/dev/null || fail "$tool not found (scripts/install-deps.sh installs it)"
  done
  out=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 2>>"$work/dbus.log") \
    || { cat "$work/dbus.log" >&2; fail "no session bus"; }
  DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$out")
  bus_pid=$(sed -n 2p <<<"$out")
  export DBUS_SESSION_BUS_ADDRESS QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null || fail "no accessibility bus"
}

# reader STEP [ARGS]: what a screen reader hears (screen_reader.py).
reader() { /usr/bin/python3 "$root/tests/desktop/screen_reader.py" "$@" || fail "screen reader: $1"; }

# drag FROM_X FROM_Y TO_X TO_Y: a press, a move beyond the drag distance in
# steps, a release, as a hand does it, with time for the program between.
drag() {
  xdotool mousemove "$1" "$2" mousedown 1
  sleep 0.2
  local step
  for step in 6 12 18; do
    xdotool mousemove $(($1 + step)) "$2"
    sleep 0.2
  done
  xdotool mousemove "$3" "$4"
  sleep 0.3
  xdotool mousemove $(($3 + 1)) "$4"
  sleep 0.3
  xdotool mouseup 1
  sleep 0.5
}

# A double click at X Y: selects the word there.
double_click() {
  xdotool mousemove "$1" "$2" click --repeat 2 --delay 80 1
  sleep 0.3
}

# The editor's text as a screen reader reads it, once it is expected.
expect_editor() {
  local text
  for _ in $(seq 50); do
    text=$(reader text SQL)
    [[ $text == "$1" ]] && return
    sleep 0.1
  done
  fail "the editor holds '$text', not '$1'"
}

# With no window manager to do it, the test gives the window the input focus
# and then clicks into it, as a user would, which makes it Qt's active window.
click_into() {
  xdotool windowfocus --sync "$1" mousemove --window "$1" "$2" "$3" click 1
  sleep 0.3
}

case $case in
caption)
  # Qt appended the application's name: "Form1 — lekerdez".
  start hu_HU.UTF-8 --database "$(make_database)"
  expect_caption "$(windows_of_program 1)" Form1
  ;;
error-box)
  start hu_HU.UTF-8 --database "$work/missing.fdb"
  expect_caption "$(windows_of_program 1)" lekerdez
  ;;
fatal-box)
  # A client library that cannot be loaded: the window cannot be made.
  mkdir "$work/lib"
  : >"$work/lib/libfbclient.so.2"
  LD_LIBRARY_PATH=$work/lib start hu_HU.UTF-8 --database "$work/missing.fdb"
  box=$(windows_of_program 1)
  expect_caption "$box" "Application Error"
  click_into "$box" 10 10
  keys Return
  expect_exit_code 1
  ;;
enter-keys)
  # Enter on a focused button pressed nothing; only Space did.
  start hu_HU.UTF-8 --database "$(make_database)"
  form=$(window_named Form1 1)
  click_into "$form" 640 100  # the editor
  statement='select osszeg from szamla'
  keys ctrl+a
  xdotool type --delay 20 "$statement"
  keys Escape Tab Return      # Lekérdez: runs and logs the statement
  keys Tab KP_Enter           # the table list: the catalogue query is back
  keys Tab Tab Return Escape  # in the log: Enter and Escape press nothing
  log=$(copied_text)
  [[ $log == $'\n'"$statement" ]] || fail "the log holds '$log'"
  keys shift+Tab shift+Tab shift+Tab shift+Tab
  editor=$(copied_text)
  [[ $editor == $'select rdb$relation_name as Tables\nfrom rdb$relations\nwhere rdb$relation_name not like "RDB$%"' ]] \
    || fail "the editor holds '$editor'"
  keys Tab Tab Tab Return     # Kilép
  expect_exit_code 0
  ;;
window-keys)
  # Nothing but the mouse led out of the grid, which keeps Tab for its
  # columns, and running a statement took Tab, Tab, Enter from the editor.
  # Each copy tells where the focus is: the editor and the log copy their
  # text, the grid its current cell.
  start hu_HU.UTF-8 --database "$(make_database)"
  form=$(window_named Form1 1)
  click_into "$form" 640 100  # the editor
  statement='select osszeg from szamla'
  log=$'\n'"$statement"
  keys ctrl+a
  xdotool type --delay 20 "$statement"
  at() {
    local copied
    copied=$(copied_text)
    [[ $copied == "$1" ]] || fail "$2: '$copied' copied, not '$1'"
  }
  keys ctrl+Return            # runs, adds no line, keeps the focus
  at "$statement" "Ctrl+Enter in the editor"
  keys shift+Tab Tab shift+Tab  # back to the grid, whose columns keep Tab
  at "123,45" "Shift+Tab in the editor, then Tab and Shift+Tab in the grid"
  keys ctrl+Tab               # out of the grid, to the editor
  at "$statement" "Ctrl+Tab in the grid"
  keys ctrl+Tab ctrl+Tab ctrl+Tab ctrl+Tab  # Lekérdez, table list, Kilép, the log
  at "$log" "Ctrl+Tab from the editor over the buttons"
  keys Tab                    # round to the grid
  at "123,45" "Tab in the log"
  keys ctrl+shift+Tab         # out of the grid, back to the log
  at "$log" "Ctrl+Shift+Tab in the grid"
  keys ctrl+Tab ctrl+Tab ctrl+KP_Enter  # the grid, the editor; runs again
  at "$statement" "Ctrl+keypad Enter in the editor"
  keys ctrl+shift+Tab ctrl+shift+Tab
  at "$log"$'\n'"$log" "Ctrl+Shift+Tab from the editor over the grid"
  # The table list is one undo step in the editor.
  keys ctrl+Tab ctrl+Tab Tab Tab Return shift+Tab shift+Tab ctrl+z
  at "$statement" "Ctrl+Z after the table list"
  keys Tab Tab Tab Return     # Kilép
  expect_exit_code 0
  ;;
hungarian-pick)
  # 123.45 in a dialect-1 NUMERIC(15,2) column, a DOUBLE, was picked as
  # "1,2,345" under a Hungarian session.
  start hu_HU.UTF-8 --database "$(make_database)"
  form=$(window_named Form1 1)
  click_into "$form" 640 100  # the editor
  keys ctrl+a
  xdotool type --delay 20 'select osszeg from szamla'
  keys Tab Return
  sleep 0.5
  # The first data cell: the grid is at 16,16 in the window; past the title
  # row and the narrow indicator column.
  xdotool mousemove --window "$form" 60 46 click --repeat 2 --delay 80 1
  click_into "$form" 640 100  # the grid keeps Tab for its columns
  editor=$(copied_text)
  [[ $editor == $'select osszeg from szamla\n123,45' ]] || fail "the editor holds '$editor'"
  ;;
redo-keys)
  # X11's Redo is Ctrl+Shift+Z; users of other systems press Ctrl+Y.
  start hu_HU.UTF-8 --database "$(make_database)"
  form=$(window_named Form1 1)
  click_into "$form" 640 100  # the editor
  catalogue=$(copied_text)
  xdotool type --delay 20 'select 1'
  [[ $(copied_text) == 'select 1' ]] || fail "the editor holds '$(cat "$work/copied")'"
  for redo in ctrl+y ctrl+shift+z; do
    keys ctrl+z
    [[ $(copied_text) == "$catalogue" ]] || fail "after Ctrl+Z: '$(cat "$work/copied")'"
    keys "$redo"
    [[ $(copied_text) == 'select 1' ]] || fail "after $redo: '$(cat "$work/copied")'"
  done
  ;;
drag-drop)
  # A word dragged within the editor moves, with Ctrl held it is copied, one
  # undo puts a move back; a word dragged out of the log is copied into the
  # editor. The characters are found where a screen reader says they are.
  start_private_bus
  start hu_HU.UTF-8 --database "$(make_database)"
  form=$(window_named Form1 1)
  click_into "$form" 640 100  # the editor
  keys ctrl+a
  xdotool type --delay 20 'select osszeg from szamla'
  keys Tab Return  # Lekérdez: the log holds the statement
  keys shift+Tab ctrl+a
  xdotool type --delay 20 'select b, a from t'
  expect_editor 'select b, a from t'
  read -r bx by < <(reader point SQL 7)   # b
  read -r ax ay < <(reader point SQL 10)  # a
  double_click "$bx" "$by"
  drag "$bx" "$by" $((ax + 3)) "$ay"  # onto the right half of a
  expect_editor 'select , ab from t'
  keys ctrl+z
  expect_editor 'select b, a from t'
  keys ctrl+y
  expect_editor 'select , ab from t'
  read -r fx fy < <(reader point SQL 12)  # from
  read -r tx ty < <(reader point SQL 17)  # t
  double_click "$fx" "$fy"
  xdotool keydown ctrl
  drag "$fx" "$fy" $((tx + 3)) "$ty"
  xdotool keyup ctrl
  expect_editor 'select , ab from tfrom'
  # The log's "szamla" onto the editor's start.
  read -r lx ly < <(reader point Eseménynapló 21)
  read -r sx sy < <(reader point SQL 0)
  double_click "$lx" "$ly"
  drag "$lx" "$ly" $((sx - 2)) "$sy"
  expect_editor 'szamlaselect , ab from tfrom'
  [[ $(reader text Eseménynapló) == $'\nselect osszeg from szamla' ]] \
    || fail "the log holds '$(reader text Eseménynapló)'"
  ;;
screen-reader)
  # What Orca reads of the window, through AT-SPI.
  start_private_bus
  start hu_HU.UTF-8 --database "$(make_database)"
  form=$(window_named Form1 1)
  reader start
  click_into "$form" 640 100  # the editor
  keys ctrl+a
  xdotool type --delay 20 'select osszeg from szamla'
  keys Tab Return  # Lekérdez
  reader after-run
  keys shift+Tab ctrl+a
  xdotool type --delay 20 'select nincs from szamla'
  keys Tab Return
  reader error-box
  keys Return
  ;;
no-locale)
  # With no locale the client library refused a path with Hungarian letters
  # ("Cannot transliterate character between character sets") in an error
  # box before the window.
  start "" --database "$(make_database 'Árvíztűrő tükör/számla.fdb')"
  window_named Form1 1 >/dev/null
  [[ $(windows_of_program 1 | grep -c .) == 1 ]] || fail "a box is up besides the window"
  ;;
*)
  fail "unknown case"
  ;;
esac
echo "PASS ($case)"
