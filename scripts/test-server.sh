#!/usr/bin/env bash
# A private Firebird server on 127.0.0.1 for the test suite.
#
#   test-server.sh start DIR   start it; DIR receives:
#       port      the TCP port it listens on
#       password  the SYSDBA password (mode 0600; made up at start)
#       pid       the server's process id
#       data/     a folder for the tests' databases
#       conf/     its configuration (FIREBIRD), lock/ its lock files
#       server.log  its standard output and error
#       data-path   the data folder as the server names it (what follows
#                   "localhost/<port>:" in a connection string)
#       firebird-major  the server's Firebird major version (3, 4)
#       isql        a command that runs the isql-fb of the server's own
#                   Firebird with the arguments and standard input given
#   test-server.sh stop DIR    stop it and remove DIR entirely
#   test-server.sh halt DIR    stop it (SIGKILL, as in a crash) but keep DIR
#   test-server.sh resume DIR  start a halted server again on its old port,
#                              with its databases and password
#   test-server.sh freeze DIR  stop the server's process (SIGSTOP): its
#                              connections stay open and every call waits
#                              for an answer, as from a server that hangs
#   test-server.sh thaw DIR    let a frozen server go on (SIGCONT)
#
# The server is the installed Firebird (the newest series there is), or,
# with LEKERDEZ_SERVER_FROM_ROOT=1, the Firebird of the Debian 13 root that
# scripts/debian13-root.sh keeps, started inside that root. Its
# configuration, security database, lock files and databases then live in a
# folder of the root's /tmp (named in DIR/home), and DIR/data is a link to
# its data folder: a file there has one name on this side, and data-path
# names it for the server.
#
# The server is also stopped, and DIR removed, when the process that ran
# "start" ends without running "stop".
#
# Clients reach a database as localhost/<port>:<data-path>/<name>.fdb with
# user SYSDBA and the password. The server shares nothing with another
# Firebird on the machine but the engine's log file (/var/log/firebird).
set -euo pipefail
unset ISC_USER ISC_PASSWORD FIREBIRD FIREBIRD_LOCK
clone=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

die() {
  echo "test-server: $*" >&2
  exit 1
}

# Where the server's Firebird is. Every path but prefix is as the server
# sees it; prefix is where its / is on this side.
prefix=
runner=()
if [[ ${LEKERDEZ_SERVER_FROM_ROOT:-} == 1 ]]; then
  prefix=$("$clone/scripts/debian13-root.sh" path)
  [[ -d $prefix/usr ]] || die "no Debian 13 root at $prefix (scripts/debian13-root.sh make)"
  runner=("$clone/scripts/debian13-root.sh" run)
fi
series=
for candidate in 5.0 4.0 3.0; do
  if [[ -d $prefix/etc/firebird/$candidate ]]; then
    series=$candidate
    break
  fi
done
[[ -n $series ]] || die "no Firebird in $prefix/etc/firebird (scripts/install-deps.sh installs it)"
# Debian 12's /usr/sbin/firebird is the server itself. From Firebird 4 on it
# is a script that sets FIREBIRD to the system's folder, so the program
# under /usr/lib is started instead, and the same holds for isql-fb.
if [[ -x $prefix/usr/lib/firebird/$series/bin/firebird ]]; then
  server_bin=/usr/lib/firebird/$series/bin/firebird
  isql_bin=/usr/lib/firebird/$series/bin/isql-fb
else
  server_bin=/usr/sbin/firebird
  isql_bin=/usr/bin/isql-fb
fi
lib_root=$(compgen -G "$prefix/usr/lib/*/firebird/$series" | head -n 1) ||
  die "no Firebird $series libraries in $prefix/usr/lib (install firebird$series-server-core)"
lib_root=${lib_root#"$prefix"}
readonly prefix runner series server_bin isql_bin lib_root
readonly system_log=$prefix/var/log/firebird/firebird$series.log

# Runs a Firebird program where the server's Firebird is.
fb() {
  "${runner[@]}" "$@"
}

# The folder of the server's own files as the server sees it: DIR, or the
# folder in the root that DIR/home names (nothing when there is none).
home_of() {
  local dir=$1
  if [[ -z $prefix ]]; then
    echo "$dir"
  elif [[ -f $dir/home ]]; then
    cat -- "$dir/home"
  fi
}

port_open() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# True when a TCP socket listens on PORT or is connected from it. (A socket
# that is only bound does not show here; the server then waits for the port
# without a word in its log, and start fails after its time limit.)
port_taken() {
  local hex
  hex=$(printf '%04X' "$1")
  awk -v p=":$hex" 'FNR > 1 && substr($2, length($2) - 4) == p { found = 1 }
                    END { exit !found }' /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

# True when PID is a live server started for DIR; a pid file outlives
# its process, and the number may since belong to something else.
is_our_server() {
  local pid=$1 dir=$2 state
  [[ -r /proc/$pid/stat ]] || return 1
  state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null) || return 1
  [[ $state != Z ]] || return 1
  [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == "$prefix$server_bin" ]] || return 1
  tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "FIREBIRD=$(home_of "$dir")/conf"
}

# Guards the rm -rf below against a mistyped folder.
looks_like_ours() {
  local dir=$1
  [[ ! -e $dir ]] && return 0
  [[ -d $dir ]] || return 1
  [[ -z $(ls -A -- "$dir") || -e $dir/password || -e $dir/pid || -e $dir/conf/firebird.conf
     || -e $dir/home ]]
}

# Waits up to TENTHS tenths of a second for the server to be gone.
wait_gone() {
  local pid=$1 dir=$2 tenths=$3
  for _ in $(seq "$tenths"); do
    is_our_server "$pid" "$dir" || return 0
    sleep 0.1
  done
  ! is_our_server "$pid" "$dir"
}

# Ends the server at once, as a crash would.
halt_server() {
  local dir=$1 pid
  [[ -f $dir/pid ]] || die "$dir has no server"
  pid=$(<"$dir/pid")
  is_our_server "$pid" "$dir" || return 0
  kill -KILL "$pid" 2>/dev/null || true
  wait_gone "$pid" "$dir" 50 || die "server $pid in $dir does not stop"
}

# Sends SIGNAL to the running server and waits until its state is STATE
# (T stopped, anything else for running).
signal_server() {
  local dir=$1 signal=$2 state=$3 pid
  [[ -f $dir/pid ]] || die "$dir has no server"
  pid=$(<"$dir/pid")
  is_our_server "$pid" "$dir" || die "no server of $dir is running"
  kill "-$signal" "$pid"
  for _ in $(seq 50); do
    if [[ $state == T ]]; then
      [[ $(awk '{print $3}' "/proc/$pid/stat") == T ]] && return 0
    else
      [[ $(awk '{print $3}' "/proc/$pid/stat") != T ]] && return 0
    fi
    sleep 0.1
  done
  die "server $pid in $dir did not take SIG$signal"
}

resume_server() {
  local dir=$1 port
  [[ -f $dir/port && -f $prefix$(home_of "$dir")/conf/firebird.conf ]] ||
    die "$dir holds no halted server"
  port=$(<"$dir/port")
  # The old connections' sockets may hold the port for a moment.
  for _ in $(seq 50); do
    port_taken "$port" || break
    sleep 0.1
  done
  launch "$dir" "$port" || die "server could not listen on port $port again"
  (watch_owner "$dir" "$(<"$dir/pid")" "$PPID") </dev/null >/dev/null 2>&1 &
}

stop_server() {
  local dir=$1 pid home
  looks_like_ours "$dir" || die "$dir exists but is not a test server folder; leaving it alone"
  if [[ -f $dir/pid ]]; then
    pid=$(<"$dir/pid")
    if is_our_server "$pid" "$dir"; then
      # An idle 3.0.11 server sometimes ignores SIGTERM for good (seen with
      # three threads left); otherwise it is gone within 0.2 s. Its databases
      # are thrown away with DIR, so SIGKILL after a short wait loses nothing.
      # A frozen server takes the signal only once it goes on.
      kill -TERM "$pid" 2>/dev/null || true
      kill -CONT "$pid" 2>/dev/null || true
      if ! wait_gone "$pid" "$dir" 20; then
        kill -KILL "$pid" 2>/dev/null || true
        wait_gone "$pid" "$dir" 50 || die "server $pid in $dir does not stop"
      fi
    fi
  fi
  home=$(home_of "$dir" 2>/dev/null || true)
  if [[ -n $prefix && $home == /tmp/lekerdez-server.* ]]; then
    rm -rf -- "$prefix$home"
  fi
  rm -rf -- "$dir"
}

random_password() {
  local pw
  pw=$(head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
  echo "${pw:0:20}"
}

# A port in a range below the kernel's ephemeral ports, with nothing on it.
free_port() {
  local port
  for _ in $(seq 50); do
    port=$((20000 + RANDOM % 12000))
    port_taken "$port" || port_open "$port" || { echo "$port"; return 0; }
  done
  die "no free port found"
}

write_config() {
  local home=$1 port=$2 conf=$prefix$1/conf
  mkdir -p "$conf"
  cat >"$conf/firebird.conf" <<EOF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $home/conf/security.fdb
ServerMode = Super
EOF
  cp "$prefix/etc/firebird/$series/plugins.conf" "$conf/"
  # A module reached through a symlink is rejected by the module path check:
  # every charset beyond the built-in ones would be "not installed", and
  # from Firebird 4 on the plugins would not load. So they are copied.
  [[ -f $prefix$lib_root/intl/libfbintl.so ]] ||
    die "libfbintl.so not found (is firebird$series-server-core installed?)"
  rm -rf -- "$conf/intl"
  cp -r -- "$prefix$lib_root/intl" "$conf/intl"
  if [[ $series != 3.0 ]]; then
    rm -rf -- "$conf/plugins"
    cp -r -- "$prefix$lib_root/plugins" "$conf/plugins"
    cp -- "$prefix$lib_root/firebird.msg" "$conf/"
  fi
}

# The security database holds the one login, SYSDBA with the new password:
# a copy of the installed Firebird's own when there is one to read, else a
# new one. The password goes to isql on standard input, never on a command
# line.
make_security_db() {
  local home=$1 password=$2 system
  system=$(compgen -G "$prefix/var/lib/firebird/$series/system/security*.fdb" | head -n 1) || true
  if [[ -n $system && -r $system ]]; then
    cp -- "$system" "$prefix$home/conf/security.fdb"
  else
    echo "create database '$home/conf/security.fdb';" |
      FIREBIRD=$home/conf FIREBIRD_LOCK=$home/lock fb "$isql_bin" -q -bail >/dev/null
  fi
  echo "create or alter user SYSDBA password '$password' using plugin Srp; commit;" |
    FIREBIRD=$home/conf FIREBIRD_LOCK=$home/lock \
      fb "$isql_bin" -q -bail -user SYSDBA "$home/conf/security.fdb" >/dev/null
}

# True when SYSDBA logs in with the password. The server listens before it
# has read its security database, so an open port is not yet enough.
logs_in() {
  local dir=$1 port=$2
  echo 'select 1 from rdb$database;' |
    ISC_PASSWORD=$(<"$dir/password") fb "$isql_bin" -q -bail -user SYSDBA \
      "localhost/$port:$(home_of "$dir")/conf/security.fdb" >/dev/null 2>&1
}

# DIR/isql: isql-fb of the server's Firebird, as a client.
write_isql_command() {
  local dir=$1
  {
    echo '#!/bin/sh'
    if [[ -n $prefix ]]; then
      printf 'exec %q run /usr/bin/isql-fb "$@"\n' "${runner[0]}"
    else
      echo 'exec isql-fb "$@"'
    fi
  } >"$dir/isql"
  chmod 0755 "$dir/isql"
}

show_logs() {
  local dir=$1
  echo "--- $dir server.log (tail)" >&2
  tail -n 20 "$prefix$(home_of "$dir")/server.log" >&2 2>/dev/null || true
  echo "--- $system_log (tail)" >&2
  tail -n 20 "$system_log" >&2 2>/dev/null || true
}

# Launches the server on PORT and waits until SYSDBA logs in.
# Returns 1 when it exits first (the port was taken after all).
launch() {
  local dir=$1 port=$2 pid home
  home=$(home_of "$dir")
  # The runner and the server replace the subshell, so $! is the server.
  (
    export FIREBIRD=$home/conf FIREBIRD_LOCK=$home/lock
    exec "${runner[@]}" "$server_bin"
  ) </dev/null >>"$prefix$home/server.log" 2>&1 &
  pid=$!
  echo "$pid" >"$dir/pid"
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || return 1
    port_open "$port" && break
    sleep 0.1
  done
  for _ in $(seq 100); do
    is_our_server "$pid" "$dir" || return 1
    logs_in "$dir" "$port" && return 0
    sleep 0.1
  done
  show_logs "$dir"
  stop_server "$dir"
  die "SYSDBA could not log in to the server on port $port within 20 s"
}

# Stops the server once the process that asked for it is gone, so that a
# test run that crashed or was killed before its stop leaves nothing running.
watch_owner() {
  local dir=$1 pid=$2 owner=$3
  while is_our_server "$pid" "$dir"; do
    if ! kill -0 "$owner" 2>/dev/null; then
      stop_server "$dir"
      return
    fi
    sleep 1
  done
}

start_server() {
  local dir=$1 password port home
  stop_server "$dir"
  [[ -x $prefix$isql_bin ]] || die "$prefix$isql_bin not found (install firebird$series-utils)"
  [[ -x $prefix$server_bin ]] || die "$prefix$server_bin not found (install firebird$series-server)"
  mkdir -p "$dir"
  home=$dir
  if [[ -n $prefix ]]; then
    home=$(mktemp -d "$prefix/tmp/lekerdez-server.XXXXXXXX")
    home=${home#"$prefix"}
    echo "$home" >"$dir/home"
    ln -s -- "$prefix$home/data" "$dir/data"
  fi
  mkdir -p "$prefix$home/lock" "$prefix$home/data"
  echo "$home/data" >"$dir/data-path"
  echo "${series%%.*}" >"$dir/firebird-major"
  write_isql_command "$dir"
  : >"$prefix$home/server.log"
  password=$(random_password)
  (umask 077 && echo "$password" >"$dir/password")
  for _ in 1 2 3 4 5; do
    port=$(free_port)
    write_config "$home" "$port"
    [[ -f $prefix$home/conf/security.fdb ]] || make_security_db "$home" "$password"
    if launch "$dir" "$port"; then
      echo "$port" >"$dir/port"
      (watch_owner "$dir" "$(<"$dir/pid")" "$PPID") </dev/null >/dev/null 2>&1 &
      echo "test-server: Firebird $series listening on 127.0.0.1:$port, data in $dir/data"
      return 0
    fi
    echo "test-server: port $port failed, trying another" >&2
  done
  show_logs "$dir"
  stop_server "$dir"
  die "server would not start"
}

main() {
  [[ $# -eq 2 ]] || die "usage: test-server.sh start|stop|halt|resume|freeze|thaw DIR"
  local dir
  dir=$(realpath -m -- "$2")
  [[ $dir != / ]] || die "refusing to use / as the server folder"
  case $1 in
    start) start_server "$dir" ;;
    stop) stop_server "$dir" ;;
    halt) halt_server "$dir" ;;
    resume) resume_server "$dir" ;;
    freeze) signal_server "$dir" STOP T ;;
    thaw) signal_server "$dir" CONT R ;;
    *) die "usage: test-server.sh start|stop|halt|resume|freeze|thaw DIR" ;;
  esac
}

main "$@"
