#!/usr/bin/env bash
# installed-start.sh BUILD_DIR: installs what BUILD_DIR built into a
# temporary prefix (cmake --install) and starts the program from there as an
# ordinary user does from the menu: on a display (Xvfb), without
# FIREBIRD_LOCK, HOME and XDG folders of the user's own. Run as root, it
# becomes a user id with no account and no group firebird (setpriv), so the
# engine's lock folder /tmp/firebird is closed to it.
#
# Each start checks what the user sees: the window titled Form1 and no error
# box, or for a refused command line the error box and exit code 2.
set -euo pipefail
build=$(realpath -- "${1:?usage: installed-start.sh BUILD_DIR}")
unset ISC_USER ISC_PASSWORD FIREBIRD FIREBIRD_LOCK
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
die() { echo "installed-start: $*" >&2; exit 1; }

# shellcheck source=scripts/virtual-display.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/virtual-display.sh"

work=$(mktemp -d)
xvfb_pid="" app_pid=""
cleanup() {
  local pid
  for pid in $app_pid $xvfb_pid; do end_process "$pid"; done
  rm -rf -- "$work"
}
trap cleanup EXIT
# The user must reach the prefix, nothing more.
chmod 0711 "$work"

# A sanitized build's program reads the leaks to let through from the file
# that LSAN_OPTIONS names; the user must be able to read it.
if [[ ${LSAN_OPTIONS:-} == suppressions=* ]]; then
  cp -- "${LSAN_OPTIONS#suppressions=}" "$work/lsan-suppressions.txt"
  chmod 0644 "$work/lsan-suppressions.txt"
  export LSAN_OPTIONS=suppressions=$work/lsan-suppressions.txt
fi

cmake --install "$build" --prefix "$work/prefix" >/dev/null
program=$work/prefix/bin/lekerdez
[[ -x $program ]] || die "cmake --install put no program in $work/prefix/bin"

if [[ $(id -u) -eq 0 ]]; then
  # A user id that no account or group uses.
  uid=""
  for candidate in $(seq 61000 61999); do
    if ! getent passwd "$candidate" >/dev/null && ! getent group "$candidate" >/dev/null; then
      uid=$candidate
      break
    fi
  done
  [[ -n $uid ]] || die "no free user id"
  as_user=(setpriv --reuid="$uid" --regid="$uid" --clear-groups --)
else
  uid=$(id -u)
  as_user=()
fi

start_virtual_display "$work" || die "Xvfb did not start"
display=$DISPLAY

# The id of the visible window whose title matches the pattern, within
# about $2 seconds; nothing when there is none.
visible_window() {
  local pattern=$1 tries=$(($2 * 10)) id
  for _ in $(seq "$tries"); do
    id=$(DISPLAY=$display xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1) || true
    [[ -z $id ]] || { echo "$id"; return; }
    sleep 0.1
  done
}

# Whether the test's X server still runs, for a failure's message.
display_state() {
  if kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "Xvfb on $display runs"
  else
    echo "Xvfb on $display ended: $(tr '\n' ' ' <"$work/xvfb.log")"
  fi
}

title_of() {
  DISPLAY=$display xprop -id "$1" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'
}

# Waits up to $1 seconds for the program to end; sets code to its exit code,
# or to "running".
wait_for_end() {
  local seconds=$1
  for _ in $(seq $((seconds * 10))); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$app_pid" 2>/dev/null; then
    code=running
    return
  fi
  code=0
  wait "$app_pid" || code=$?
  app_pid=""
}

# user_folders NAME: a fresh HOME and XDG_RUNTIME_DIR of the user's for one
# start, in $home and $runtime.
user_folders() {
  home=$work/$1/home
  runtime=$work/$1/run
  mkdir -p "$home" "$runtime" "$work/$1/tmp"
  chmod 0700 "$home" "$runtime" "$work/$1/tmp"
  chown -R "$uid:$uid" "$work/$1"
}

# start_as_user NAME ARGS...: starts the installed program from the PATH as
# the user in the folders of NAME (without XDG_RUNTIME_DIR when NAME says
# no-runtime); sets app_pid to the program's own process.
start_as_user() {
  local name=$1
  shift
  # Without a runtime folder Qt makes one in TMPDIR; it stays in the test's.
  local environment=(HOME="$home" PATH="$work/prefix/bin:/usr/bin:/bin" LANG=hu_HU.UTF-8
                     DISPLAY="$display" QT_QPA_PLATFORM=xcb TMPDIR="$work/$name/tmp")
  [[ $name == *no-runtime* ]] || environment+=(XDG_RUNTIME_DIR="$runtime")
  local sanitizer
  for sanitizer in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
    [[ -z ${!sanitizer:-} ]] || environment+=("$sanitizer=${!sanitizer}")
  done
  (cd "$home" && exec "${as_user[@]}" env -i "${environment[@]}" lekerdez "$@") \
    >"$work/$name/out" 2>"$work/$name/err" &
  app_pid=$!
}

end_program() {
  kill -KILL "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

# program_window NAME PATTERN SECONDS WHAT: sets window_id to the program's
# window; when none shows up in time, records the failure with what the
# program and the display said, ends the program and returns 1. Not in a
# subshell: only this shell can wait for the program.
program_window() {
  local name=$1
  window_id=$(visible_window "$2" "$3")
  [[ -z $window_id ]] || return 0
  wait_for_end 0
  fail "$name: no $4 (program: $code; $(tr '\n' ' ' <"$work/$name/err"); $(display_state))"
  end_program
  return 1
}

# A database of the user's own, with one row.
make_database() {
  local path=$1
  echo "create database '$path'; create table t (id integer); insert into t values (7); commit;" |
    isql-fb -q >/dev/null
  chown "$uid:$uid" "$path"
}

# An embedded database of the user's own opens; a second process (of another
# user when run as root) is refused the file while the program holds it,
# though its lock folder is not the program's; SIGTERM ends it with code 0.
opens_own_database() {
  local name=$1 expected_lock=$2
  user_folders "$name"
  make_database "$home/own.fdb"
  start_as_user "$name" --database "$home/own.fdb"
  program_window "$name" '^Form1$' 30 "window titled Form1" || return 0
  local id=$window_id
  [[ $(title_of "$id") == Form1 ]] || fail "$name: the window is titled '$(title_of "$id")'"
  sleep 1
  [[ -z $(visible_window '^lekerdez$' 1) ]] || fail "$name: an error box is up: $(tr '\n' ' ' <"$work/$name/err")"
  local second
  second=$(echo "select id from t;" | FIREBIRD_LOCK=$work/$name/second-lock isql-fb -q "$home/own.fdb" 2>&1 || true)
  [[ $second == *"Database already opened with engine instance"* ]] ||
    fail "$name: a second process was not refused the file: $second"
  local lock=$work/$name/$expected_lock
  if [[ ! -w /tmp/firebird || $(id -u) -eq 0 ]]; then
    [[ $(stat -c %a "$lock" 2>/dev/null) == 700 ]] || fail "$name: no private lock folder $lock"
    compgen -G "$lock/fb_lock_*" >/dev/null || fail "$name: no lock file in $lock"
  fi
  kill -TERM "$app_pid"
  wait_for_end 20
  [[ $code == 0 ]] || { fail "$name: SIGTERM ended it with $code: $(cat "$work/$name/err")"; end_program; }
  local after
  after=$(echo "select id from t;" | isql-fb -q "$home/own.fdb" 2>&1 || true)
  [[ $after == *7* ]] || fail "$name: the file is not free after the end: $after"
}

# A refused command line on a display: the message on stderr, the error box
# until the user closes it, then code 2.
refusal_in_the_box() {
  local name=$1 message=$2
  shift 2
  user_folders "$name"
  start_as_user "$name" "$@"
  program_window "$name" '^lekerdez$' 20 "error box" || return 0
  local id=$window_id
  wait_for_end 1
  [[ $code == running ]] || fail "$name: ended with the box up"
  DISPLAY=$display xdotool windowfocus --sync "$id" key Return
  wait_for_end 20
  [[ $code == 2 ]] || { fail "$name: exit code $code after the box: $(cat "$work/$name/err")"; end_program; }
  grep -q -- "$message" "$work/$name/err" || fail "$name: stderr lacks '$message': $(cat "$work/$name/err")"
}

opens_own_database runtime run/lekerdez/firebird-lock
opens_own_database no-runtime home/.cache/lekerdez/firebird-lock
refusal_in_the_box unknown-option "Unknown option 'bogus'" --bogus
echo secret >"$work/password"
chown "$uid:$uid" "$work/password"
chmod 0644 "$work/password"
refusal_in_the_box open-file "can be read by other users" --password-file "$work/password"

if ((failures)); then
  echo "installed-start: $failures check(s) failed" >&2
  exit 1
fi
echo "installed-start: all checks passed (user id $uid)"
