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
#   test-server.sh stop DIR    stop it and remove DIR entirely
#   test-server.sh halt DIR    stop it (SIGKILL, as in a crash) but keep DIR
#   test-server.sh resume DIR  start a halted server again on its old port,
#                              with its databases and password
#   test-server.sh freeze DIR  stop the server's process (SIGSTOP): its
#                              connections stay open and every call waits
#                              for an answer, as from a server that hangs
#   test-server.sh thaw DIR    let a frozen server go on (SIGCONT)
#
# The server is also stopped, and DIR removed, when the process that ran
# "start" ends without running "stop".
#
# Clients reach a database as localhost/<port>:DIR/data/<name>.fdb with user
# SYSDBA and the password. The server shares nothing with another Firebird on
# the machine but the engine's log file (/var/log/firebird).
set -euo pipefail
unset ISC_USER ISC_PASSWORD FIREBIRD FIREBIRD_LOCK

readonly server_bin=/usr/sbin/firebird
readonly system_log=/var/log/firebird/firebird3.0.log

die() {
  echo "test-server: $*" >&2
  exit 1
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
  [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == "$server_bin" ]] || return 1
  tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "FIREBIRD=$dir/conf"
}

# Guards the rm -rf below against a mistyped folder.
looks_like_ours() {
  local dir=$1
  [[ ! -e $dir ]] && return 0
  [[ -d $dir ]] || return 1
  [[ -z $(ls -A -- "$dir") || -e $dir/password || -e $dir/pid || -e $dir/conf/firebird.conf ]]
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
  [[ -f $dir/port && -f $dir/conf/firebird.conf ]] || die "$dir holds no halted server"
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
  local dir=$1 pid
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
  local dir=$1 port=$2 intl
  intl=$(compgen -G '/usr/lib/*/firebird/3.0/intl/libfbintl.so' | head -n 1) ||
    die "libfbintl.so not found (is firebird3.0-server-core installed?)"
  mkdir -p "$dir/conf/intl"
  cat >"$dir/conf/firebird.conf" <<EOF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/conf/security.fdb
ServerMode = Super
EOF
  cp /etc/firebird/3.0/plugins.conf "$dir/conf/"
  # A symlink is rejected by the module path check: every charset beyond the
  # built-in ones would then be "not installed".
  cp "$intl" "$dir/conf/intl/"
}

# The security database holds the one login, SYSDBA with the new password.
# The password goes to isql on standard input, never on a command line.
make_security_db() {
  local dir=$1 password=$2
  echo "create database '$dir/conf/security.fdb';" |
    FIREBIRD=$dir/conf FIREBIRD_LOCK=$dir/lock isql-fb -q -bail >/dev/null
  echo "create or alter user SYSDBA password '$password' using plugin Srp; commit;" |
    FIREBIRD=$dir/conf FIREBIRD_LOCK=$dir/lock \
      isql-fb -q -bail -user SYSDBA "$dir/conf/security.fdb" >/dev/null
}

show_logs() {
  local dir=$1
  echo "--- $dir/server.log (tail)" >&2
  tail -n 20 "$dir/server.log" >&2 2>/dev/null || true
  echo "--- $system_log (tail)" >&2
  tail -n 20 "$system_log" >&2 2>/dev/null || true
}

# Launches the server on PORT and waits until it accepts connections.
# Returns 1 when it exits first (the port was taken after all).
launch() {
  local dir=$1 port=$2 pid
  FIREBIRD=$dir/conf FIREBIRD_LOCK=$dir/lock \
    "$server_bin" </dev/null >>"$dir/server.log" 2>&1 &
  pid=$!
  echo "$pid" >"$dir/pid"
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || return 1
    if port_open "$port"; then
      is_our_server "$pid" "$dir" || return 1
      return 0
    fi
    sleep 0.1
  done
  show_logs "$dir"
  stop_server "$dir"
  die "server did not accept connections on port $port within 10 s"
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
  local dir=$1 password port
  stop_server "$dir"
  command -v isql-fb >/dev/null || die "isql-fb not found (install firebird3.0-utils)"
  [[ -x $server_bin ]] || die "$server_bin not found (install firebird3.0-server)"
  mkdir -p "$dir/lock" "$dir/data"
  : >"$dir/server.log"
  password=$(random_password)
  (umask 077 && echo "$password" >"$dir/password")
  for _ in 1 2 3 4 5; do
    port=$(free_port)
    write_config "$dir" "$port"
    [[ -f $dir/conf/security.fdb ]] || make_security_db "$dir" "$password"
    if launch "$dir" "$port"; then
      echo "$port" >"$dir/port"
      (watch_owner "$dir" "$(<"$dir/pid")" "$PPID") </dev/null >/dev/null 2>&1 &
      echo "test-server: listening on 127.0.0.1:$port, data in $dir/data"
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
