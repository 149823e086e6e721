#!/usr/bin/env bash
# desktop_test.sh CASE PROGRAM: runs PROGRAM on a virtual X display of its
# own and checks from outside what a user and the window manager see: window
# names as X properties, keys and clicks through the X server, text through
# the clipboard, and what a screen reader hears through AT-SPI. CASE is one
# of caption, error-box, fatal-box, enter-keys, window-keys, hungarian-pick,
# no-locale, redo-keys, drag-drop, screen-reader, legacy-text, memory-limit,
# no-session-bus, signal-during-statement, signal-during-statement-server,
# second-signal-during-statement, lock-wait, lock-wait-server, sort-signal,
# sort-signal-server, procedure-signal, procedure-signal-server, fetch-signal,
# fetch-signal-server.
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

server=""
cleanup() {
  local pid
  for pid in $app_pid $bus_pid $xvfb_pid; do end_process "$pid"; done
  [[ -z $server ]] || bash "$root/scripts/test-server.sh" stop "$server" >/dev/null 2>&1 || true
  rm -rf -- "$work"
}
trap cleanup EXIT

start_virtual_display "$work" || fail "Xvfb did not start"

# Whether the test's X server still runs, for a failure's message.
display_state() {
  if kill -0 "$xvfb_pid" 2>/dev/null; then
    local socket=/tmp/.X11-unix/X${DISPLAY#:} answers=no
    xprop -root >/dev/null 2>&1 && answers=yes
    echo "Xvfb on $DISPLAY runs; answers xprop now: $answers; its socket file: $(ls -l "$socket" 2>&1)"
  else
    echo "Xvfb on $DISPLAY ended: $(tr '\n' ' ' <"$work/xvfb.log")"
  fi
}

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
# a session of "" is none at all (LC_ALL=POSIX, as from a service). The
# program runs through the command in the array launcher when one is set.
launcher=()
start() {
  local session=(LANG="$1")
  [[ -n $1 ]] || session=(-u LANG LC_ALL=POSIX)
  shift
  env -u LC_ALL -u LANGUAGE "${session[@]}" QT_QPA_PLATFORM=xcb "${launcher[@]}" "$program" "$@" \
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
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/out.log" >&2; fail "the program ended; $(display_state)"; }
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

# Fails with how the program ended when it is no longer running.
expect_running() {
  local status=0
  kill -0 "$app_pid" 2>/dev/null && return
  wait "$app_pid" || status=$?
  app_pid=""
  cat "$work/out.log" >&2
  ((status > 128)) && fail "the program died of signal $((status - 128)) $1"
  fail "the program ended with exit code $status $1"
}

# The program's one window other than the main one (a box), waiting up to
# SECONDS for it.
box_of_program() {
  local form=$1 seconds=$2 id
  for _ in $(seq $((seconds * 10))); do
    expect_running "while waiting for a box"
    for id in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true); do
      [[ $id != "$form" ]] && { echo "$id"; return; }
    done
    sleep 0.1
  done
  fail "no box within $seconds s"
}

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

# A double click at X Y: selects the word there. It then waits out the
# double-click interval (400 ms), so that a press that follows at the same
# place starts a drag instead of being taken for a triple click, which
# selects the whole line.
double_click() {
  xdotool mousemove "$1" "$2" click --repeat 2 --delay 80 1
  sleep 0.8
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

# A database with a table t (id, run) at $1 (a file, or host/port:path with
# the server's password in $2).
make_runs_database() {
  local login=()
  [[ -z ${2:-} ]] || login=(-user SYSDBA -password "$2")
  LANG=C.UTF-8 isql-fb -q "${login[@]}" >"$work/isql.log" 2>&1 <<SQL \
    || { cat "$work/isql.log" >&2; fail "isql-fb could not make the database"; }
create database '$1';
create table t (id integer, run integer);
commit;
SQL
  echo "$1"
}

# A private loopback server of this test's own, in $server: the tests that
# freeze it must not hold up any other.
start_private_server() {
  server=$work/server
  bash "$root/scripts/test-server.sh" start "$server" >"$work/server-start.log" 2>&1 \
    || { cat "$work/server-start.log" >&2; fail "the test server did not start"; }
}

# Runs run 1 (one row) with Lekérdez, then run 2, which inserts rows for a
# minute; returns once run 2 was started.
run_two_statements() {
  local form
  form=$(window_named Form1 1)
  click_into "$form" 640 100  # the editor
  keys ctrl+a
  xdotool type --delay 10 'insert into t values (1, 1)'
  keys Tab Return
  sleep 1
  click_into "$form" 640 100
  keys ctrl+a
  # No variable in the insert: the program takes ":name" for a parameter.
  xdotool type --delay 5 'execute block as declare i integer = 0; declare j integer; begin while (i < 6000000) do begin insert into t values (0, 2); j = 0; while (j < 100) do j = j + 1; i = i + 1; end end'
  keys Tab Return
}

# run_after_first STATEMENT...: runs run 1 (one row of run 1) with Lekérdez,
# then each STATEMENT in turn, and returns once the last was started.
run_after_first() {
  local form statement
  form=$(window_named Form1 1)
  for statement in 'insert into t values (1, 1)' "$@"; do
    click_into "$form" 640 100  # the editor
    keys ctrl+a
    xdotool type --delay 2 "$statement"
    keys Tab Return
    sleep 1
  done
}

# What isql-fb sees committed in t of database $1 (password $2), one line
# per run: "run R: N".
committed_runs() {
  local login=()
  [[ -z $2 ]] || login=(-user SYSDBA -password "$2")
  LANG=C.UTF-8 isql-fb -q "${login[@]}" "$1" <<<"select 'run ' || run || ': ' || count(*) from t group by run;" \
    | grep -oE 'run [0-9]+: [0-9]+' | tr '\n' ' '
}

# SIGTERM 3 s into the statement that runs: exit 0 within 2 s, and only run 1
# committed, as isql-fb sees it.
expect_cancelled_statement() {
  sleep 2  # run_after_first waited 1 s after the start
  expect_quick_end_after_signal 0
  [[ $(committed_runs "$1" "$2") == "run 1: 1 " ]] \
    || fail "committed: '$(committed_runs "$1" "$2")', not only run 1's one row"
}

# A procedure that inserts rows of run 2 for about a minute, and a slow
# sort's select.
make_slow_objects() {
  local login=()
  [[ -z ${2:-} ]] || login=(-user SYSDBA -password "$2")
  LANG=C.UTF-8 isql-fb -q "${login[@]}" "$1" >"$work/isql.log" 2>&1 <<'SQL' \
    || { cat "$work/isql.log" >&2; fail "isql-fb could not make the procedure"; }
set term ^;
create procedure slow_rows returns (n integer) as
  declare j integer;
begin
  insert into t values (0, 2);
  n = 0;
  while (n < 100000000) do
  begin
    n = n + 1;
    j = 0;
    while (j < 1000) do j = j + 1;
    suspend;
  end
end^
create procedure slow_insert as
  declare i integer = 0;
  declare j integer;
begin
  while (i < 6000000) do
  begin
    insert into t values (0, 2);
    j = 0;
    while (j < 100) do j = j + 1;
    i = i + 1;
  end
end^
set term ;^
commit;
SQL
}

# Starts the program on a runs database of a private server, runs the two
# statements there, and returns once the server runs the second; sets db.
run_two_statements_on_server() {
  start_private_server
  db=$(make_runs_database "localhost/$(<"$server/port"):$(<"$server/data-path")/runs.fdb" "$(<"$server/password")")
  ISC_PASSWORD=$(<"$server/password") start hu_HU.UTF-8 --database "$db" --user SYSDBA
  run_two_statements
  expect_statement_on_server "$db"
}

# The embedded engine runs the statement on the program's main thread.
expect_busy_main_thread() {
  local before after
  before=$(awk '{print $14 + $15}' "/proc/$app_pid/task/$app_pid/stat")
  sleep 1
  after=$(awk '{print $14 + $15}' "/proc/$app_pid/task/$app_pid/stat")
  (( after - before >= 10 )) || fail "the main thread used $((after - before)) ticks in a second: no statement runs"
}

# Through a server, the server says that the program's statement runs.
expect_statement_on_server() {
  local out
  sleep 1
  out=$(LANG=C.UTF-8 isql-fb -q -user SYSDBA -password "$(<"$server/password")" "$1" <<'SQL'
select 'running: ' || count(*) from mon$statements
  where mon$state = 1 and mon$attachment_id <> current_connection;
SQL
  )
  [[ $out == *"running: 1"* ]] || fail "no statement of the program runs on the server: $out"
}

# SIGTERM: the program must end with exit code $1 within 2 s.
expect_quick_end_after_signal() {
  local started ended status=0
  started=$(date +%s%N)
  kill -TERM "$app_pid"
  for _ in $(seq 500); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.02
  done
  ended=$(date +%s%N)
  kill -0 "$app_pid" 2>/dev/null && fail "the program runs on 10 s after SIGTERM"
  wait "$app_pid" || status=$?
  app_pid=""
  [[ $status == "$1" ]] || { cat "$work/out.log" >&2; fail "exit code $status, not $1"; }
  echo "ended $(( (ended - started) / 1000000 )) ms after SIGTERM"
  (( (ended - started) / 1000000 <= 2000 )) \
    || fail "the program ended $(( (ended - started) / 1000000 )) ms after SIGTERM, not within 2000 ms"
}

# What isql-fb sees committed in t: $3 rows of run 1 and $4 of run 2.
expect_runs() {
  local login=() out
  [[ -z $2 ]] || login=(-user SYSDBA -password "$2")
  out=$(LANG=C.UTF-8 isql-fb -q "${login[@]}" "$1" <<'SQL'
select 'run ' || run || ': ' || count(*) from t group by run;
select 'rows: ' || count(*) from t;
SQL
  )
  local one two
  one=$(sed -n 's/.*run 1: \([0-9]*\).*/\1/p' <<<"$out")
  two=$(sed -n 's/.*run 2: \([0-9]*\).*/\1/p' <<<"$out")
  [[ ${one:-0} == "$3" && ${two:-0} == "$4" ]] \
    || fail "committed: run 1 ${one:-0} rows, run 2 ${two:-0}; expected $3 and $4 ($out)"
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
legacy-text)
  # A database of character set NONE whose column holds the code page 1250
  # bytes of a Hungarian town, as a Windows program stored them: a Hungarian
  # session showed and picked "Õriszentpéter" (the bytes read as UTF-8, else
  # Latin-1), and a value typed here was stored in UTF-8, which found no
  # legacy row.
  # isql-fb reads a file of those bytes as they are (its line editor, on
  # standard input, drops what is not UTF-8).
  db=$work/regi.fdb
  printf "create database '%s' default character set NONE;\n%s\n" "$db" \
    "create table h (id integer, varos varchar(30)); commit; insert into h values (7, 'Őriszentpéter'); commit;" \
    | iconv -f UTF-8 -t WINDOWS-1250 >"$work/regi.sql"
  LANG=C.UTF-8 isql-fb -q -sqldialect 1 -ch NONE -i "$work/regi.sql" >"$work/isql.log" 2>&1 \
    || { cat "$work/isql.log" >&2; fail "isql-fb could not make the database"; }
  stored=$(LANG=C.UTF-8 isql-fb -q "$db" <<<"set list on; select cast(varos as varchar(30) character set octets) b from h;")
  [[ $stored == *D57269737A656E7470E9746572* ]] || fail "isql-fb stored '$stored'"
  start_private_bus
  start hu_HU.UTF-8 --database "$db"
  form=$(window_named Form1 1)
  click_into "$form" 640 100  # the editor
  keys ctrl+a
  xdotool type --delay 20 'select varos from h'
  keys Tab Return
  reader cell VAROS Őriszentpéter
  click_into "$form" 640 100
  keys ctrl+a
  xdotool type --delay 20 'select id from h where varos ='
  xdotool mousemove --window "$form" 60 46 click --repeat 2 --delay 80 1  # the picked town
  expect_editor $'select id from h where varos =\nŐriszentpéter'
  click_into "$form" 640 100
  keys ctrl+End Home apostrophe End apostrophe Tab Return
  reader cell ID 7
  ;;
no-locale)
  # With no locale the client library refused a path with Hungarian letters
  # ("Cannot transliterate character between character sets") in an error
  # box before the window.
  start "" --database "$(make_database 'Árvíztűrő tükör/számla.fdb')"
  window_named Form1 1 >/dev/null
  [[ $(windows_of_program 1 | grep -c .) == 1 ]] || fail "a box is up besides the window"
  ;;
memory-limit)
  # A result larger than the program may hold, walked with Ctrl+End under
  # a 1.5 GB address-space limit, must not die (SIGSEGV in Qt's header,
  # taking the rows in): it stops fetching at its memory budget and says so
  # in the box; the rows it holds stay walkable, and Kilép commits the
  # pending work of the statement (the procedure's insert, in the
  # transaction of the fetch).
  db=$work/limit.fdb
  LANG=C.UTF-8 isql-fb -q -sqldialect 1 >"$work/isql.log" 2>&1 <<SQL \
    || { cat "$work/isql.log" >&2; fail "isql-fb could not make the database"; }
create database '$db' default character set WIN1250;
create table marker (note varchar(40));
set term ^;
create procedure big_rows returns (n integer, pad varchar(400)) as
  declare k smallint;
begin
  insert into marker values ('before the fetch');
  n = 0;
  pad = rpad('', 400, '.');
  for select a.rdb\$type from rdb\$types a, rdb\$types b, rdb\$types c into :k do
  begin
    n = n + 1;
    suspend;
    if (n = 10000000) then exit;
  end
end^
set term ;^
commit;
SQL
  # The box is read as a screen reader reads it.
  start_private_bus
  if LC_ALL=C grep -qF __asan_init "$program"; then
    # AddressSanitizer maps terabytes at start, so the program cannot start
    # under an address-space limit, nor under a data-segment limit, which
    # counts its shadow memory too. The data-segment limit is set once the
    # window is up, over what is mapped then: it bounds what the program
    # maps from then on, here about the room that the address-space limit
    # leaves the normal build.
    start hu_HU.UTF-8 --database "$db"
    form=$(window_named Form1 1)
    data_kb=$(awk '/^VmData:/ {print $2}' "/proc/$app_pid/status")
    [[ $data_kb =~ ^[0-9]+$ ]] || fail "no VmData: '$data_kb'"
    data_limit=$((data_kb * 1024 + 600000000))
    prlimit --pid "$app_pid" --data="$data_limit"
    limit="Max data size *$data_limit "
  else
    launcher=(prlimit --as=1500000000)
    start hu_HU.UTF-8 --database "$db"
    form=$(window_named Form1 1)
    limit="Max address space *1500000000 "
  fi
  grep -qE "^$limit" "/proc/$app_pid/limits" || fail "the limit was not set: $(cat "/proc/$app_pid/limits")"
  click_into "$form" 640 100  # the editor
  keys ctrl+a
  xdotool type --delay 20 'select n, pad from big_rows'
  keys Tab Return
  sleep 1
  expect_running "after the run"
  xdotool mousemove --window "$form" 60 46 click 1  # the first cell
  keys ctrl+End
  box=$(box_of_program "$form" 240)
  expect_caption "$box" lekerdez
  message=""
  for _ in $(seq 50); do
    message=$(reader box-text)
    [[ -n $message ]] && break
    sleep 0.1
  done
  held=$(grep -oE '^[0-9]+ rows are held and no more are fetched: the next 1000 would pass the [0-9]+ MiB' <<<"$message" \
    | grep -oE '^[0-9]+') || fail "the box says '$message'"
  ((held > 0 && held % 1000 == 0 && held < 10000000)) || fail "$held rows held"
  xdotool windowfocus --sync "$box"
  keys Return
  sleep 0.5
  [[ $(xdotool search --onlyvisible --pid "$app_pid" | grep -c .) == 1 ]] || fail "the box is still up"

  # The grid stands on the last row held; its N is the number of rows held,
  # picked into the editor by a double click on the column's title.
  pick_current() {
    xdotool mousemove --window "$form" 50 26 click --repeat 2 --delay 80 1
    click_into "$form" 640 100
    copied_text | tail -n 1
  }
  picked=$(pick_current)
  [[ $picked == "$held" ]] || fail "the current row's N is '$picked', not $held"
  # The keys walk the rows held, and the end of them gives no second box.
  xdotool mousemove --window "$form" 60 46 click 1
  keys ctrl+Home
  picked=$(pick_current)
  [[ $picked == 1 ]] || fail "Ctrl+Home went to N '$picked', not 1"
  xdotool mousemove --window "$form" 60 46 click 1
  keys ctrl+End Down Next Page_Up Page_Down Down ctrl+End
  sleep 1
  [[ $(xdotool search --onlyvisible --pid "$app_pid" | grep -c .) == 1 ]] || fail "a box came up again"
  picked=$(pick_current)
  [[ $picked == "$held" ]] || fail "Ctrl+End came back to N '$picked', not $held"

  keys Tab Tab Tab Return  # from the editor to Kilép
  expect_exit_code 0
  notes=$(LANG=C.UTF-8 isql-fb -q "$db" <<<"select 'notes: ' || count(*) from marker;" 2>&1)
  [[ $notes == *"notes: 1"* ]] || fail "the pending insert was not committed: $notes"
  echo "$message"
  ;;
no-session-bus)
  # Without a session bus Qt's start has libdbus fork a child to run
  # dbus-launch while the engine attaches on a worker thread. A child forked
  # between the engine's two opens of the database file kept the first one,
  # and with it the engine's lock, so about one start in thirty showed "I/O
  # error during "lock" operation ... Database already opened with engine
  # instance, incompatible with current". Each start gets a new file and a
  # new lock folder, as a first start does; the window is ended by SIGTERM.
  unset DBUS_SESSION_BUS_ADDRESS
  starts=100 boxes=0
  template=$(make_database template.fdb)
  for i in $(seq "$starts"); do
    db=$work/start$i/db.fdb lock=$work/start$i/lock
    mkdir -p "$lock"
    cp -- "$template" "$db"
    FIREBIRD_LOCK=$lock start hu_HU.UTF-8 --database "$db"
    id=$(windows_of_program 1 | head -n 1) || fail "start $i: no window"
    name=$(property "$id" _NET_WM_NAME)
    if [[ $name != Form1 ]]; then
      boxes=$((boxes + 1))
      echo "start $i: a window named '$name' came up instead of Form1" >&2
    fi
    # Only the program may hold the file or the engine's lock files open.
    holders=$(find /proc/[0-9]*/fd -lname "$db" -o -lname "$lock/*" 2>/dev/null \
      | cut -d/ -f3 | sort -u | grep -vx "$app_pid" || true)
    [[ -z $holders ]] || fail "start $i: process(es) $(echo $holders) besides the program hold $db or its lock files"
    kill -TERM "$app_pid"
    expect_exit_code 0
    rm -rf -- "$work/start$i"
  done
  [[ $boxes == 0 ]] || fail "$boxes of $starts starts without a session bus showed a box"
  ;;
signal-during-statement)
  # SIGTERM while a statement ran waited for the statement, here a minute;
  # a second SIGTERM then ended the program saying that a close had not
  # finished, which had never started.
  db=$(make_runs_database "$work/runs.fdb")
  start hu_HU.UTF-8 --database "$db"
  run_two_statements
  expect_busy_main_thread
  expect_quick_end_after_signal 0
  expect_runs "$db" "" 1 0
  ;;
signal-during-statement-server)
  run_two_statements_on_server
  expect_quick_end_after_signal 0
  expect_runs "$db" "$(<"$server/password")" 1 0
  ;;
lock-wait)
  # Another transaction holds row 1 (here the program's own statement, through
  # a second attachment of its own: the embedded engine lets no other
  # process open the file). A wait for a table that another transaction
  # holds is one the engine does not cancel: the program then ends without
  # committing the statement.
  db=$(make_runs_database "$work/runs.fdb")
  start hu_HU.UTF-8 --database "$db"
  run_after_first "execute block as begin update t set run = 5 where id = 1; execute statement 'update t set run = 77 where id = 1' on external '$db' as user 'SYSDBA' password 'x' with autonomous transaction; end"
  expect_running "while the statement waits"
  [[ $(windows_of_program 1 | grep -c .) == 1 ]] || fail "a box came up: the statement does not wait"
  expect_cancelled_statement "$db" ""
  grep -q "did not stop within a second of its cancel" "$work/out.log" \
    || { cat "$work/out.log" >&2; fail "no word of the statement that was not stopped"; }
  ;;
lock-wait-server)
  # isql-fb holds row 1 with an update it has not committed; the program's
  # update waits for it. After SIGTERM the program must not wait until the
  # other client rolls back and then commit its update.
  start_private_server
  password=$(<"$server/password")
  db=$(make_runs_database "localhost/$(<"$server/port"):$server/data/runs.fdb" "$password")
  ISC_PASSWORD=$password start hu_HU.UTF-8 --database "$db" --user SYSDBA
  run_after_first 'select * from t'
  mkfifo "$work/holder"
  LANG=C.UTF-8 isql-fb -q -user SYSDBA -password "$password" "$db" <"$work/holder" >"$work/holder.log" 2>&1 &
  holder_pid=$!
  exec 7>"$work/holder"
  echo "update t set run = 77 where id = 1;" >&7
  sleep 1
  form=$(window_named Form1 1)
  click_into "$form" 640 100
  keys ctrl+a
  xdotool type --delay 2 'update t set run = 5 where id = 1'
  keys Tab Return
  expect_statement_on_server "$db"
  sleep 1
  expect_quick_end_after_signal 0
  echo "rollback;" >&7
  exec 7>&-
  wait "$holder_pid" || true
  [[ $(committed_runs "$db" "$password") == "run 1: 1 " ]] \
    || fail "committed: '$(committed_runs "$db" "$password")', not only run 1's one row"
  ;;
sort-signal|sort-signal-server|procedure-signal|procedure-signal-server|fetch-signal|fetch-signal-server)
  # A long sort, a procedure's execute and a long fetch (Ctrl+End on a
  # selectable procedure that inserted a row before its rows), on the
  # embedded engine and on a server: the cancel reaches each, and nothing
  # of the statement is committed (the engine does not undo the insert of a
  # cancelled fetch: the close rolls it back).
  password=""
  if [[ $case == *-server ]]; then
    start_private_server
    password=$(<"$server/password")
    db=$(make_runs_database "localhost/$(<"$server/port"):$server/data/runs.fdb" "$password")
  else
    db=$(make_runs_database "$work/runs.fdb")
  fi
  make_slow_objects "$db" "$password"
  ISC_PASSWORD=$password start hu_HU.UTF-8 --database "$db" --user SYSDBA
  if [[ $case == sort-* ]]; then
    run_after_first 'insert into t select 0, 2 from rdb$types a, rdb$types b, rdb$types c order by a.rdb$type desc, b.rdb$field_name, c.rdb$type_name'
  elif [[ $case == fetch-* ]]; then
    run_after_first 'select n from slow_rows'
    xdotool mousemove --window "$(window_named Form1 1)" 60 46 click 1  # the first cell
    keys ctrl+End
  else
    run_after_first 'execute procedure slow_insert'
  fi
  expect_cancelled_statement "$db" "$password"
  # The cancel takes in a sort and a fetch; a procedure's execute it did not
  # stop here (Firebird 3.0.11), and the program ended a second later
  # without it.
  if [[ $case != procedure-* ]] && grep -q "did not stop" "$work/out.log"; then
    cat "$work/out.log" >&2
    fail "the cancel did not stop the statement"
  fi
  ;;
second-signal-during-statement)
  # A server that stops answering holds the statement, its cancel too: the
  # second signal ends the program and says what it interrupted.
  run_two_statements_on_server
  bash "$root/scripts/test-server.sh" freeze "$server" >/dev/null
  kill -TERM "$app_pid"
  sleep 2
  kill -0 "$app_pid" 2>/dev/null || { bash "$root/scripts/test-server.sh" thaw "$server"; fail "the first SIGTERM ended the program while the server was frozen"; }
  kill -TERM "$app_pid"
  status=0
  for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$app_pid" || status=$?
  app_pid=""
  bash "$root/scripts/test-server.sh" thaw "$server" >/dev/null
  [[ $status == 143 ]] || { cat "$work/out.log" >&2; fail "exit status $status, not 143 (SIGTERM)"; }
  grep -q "Ended by a second termination signal while a statement was still running" "$work/out.log" \
    || { cat "$work/out.log" >&2; fail "the message does not say that a statement was running"; }
  expect_runs "$db" "$(<"$server/password")" 1 0
  ;;
*)
  fail "unknown case"
  ;;
esac
echo "PASS ($case)"
