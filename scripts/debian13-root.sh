#!/usr/bin/env bash
# A Debian 13 (trixie) root for building and testing the program there, kept
# between runs outside the clone.
#
#   debian13-root.sh make        make the root when it is missing or stale,
#                                then print its path
#   debian13-root.sh path        print the root's path (it may not exist)
#   debian13-root.sh run CMD...  run CMD as root inside the root, with the
#                                clone at its own path and the current folder
#                                kept; standard input and exit status are
#                                CMD's
#
# The root lives in $LEKERDEZ_ROOT_CACHE/debian13-root (default
# /var/cache/lekerdez). It is made from scratch with debootstrap from the
# archive that apt uses here, and it holds what scripts/install-deps.sh
# installs when run inside it. A stamp in it holds a hash of that script and
# of this one; when either changes, the root is made again.
#
# /proc, /dev (with /dev/pts and /dev/shm) and the clone are mounted in a
# mount namespace of the command's own, so every mount goes away with the
# command, however it ends, and two commands in the same root do not see
# each other's mounts. Making and rebuilding hold the root's lock
# exclusively, every run holds it shared.
set -euo pipefail
clone=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${LEKERDEZ_ROOT_CACHE:-/var/cache/lekerdez}
root=$cache/debian13-root
lock=$cache/debian13-root.lock
readonly suite=trixie

die() {
  echo "debian13-root: $*" >&2
  exit 1
}

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

# The archive of the first apt source that serves Debian itself.
archive_url() {
  local url
  if [[ -r /etc/apt/sources.list.d/debian.sources ]]; then
    url=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources)
  fi
  if [[ -z ${url:-} && -r /etc/apt/sources.list ]]; then
    url=$(awk '$1 == "deb" && $2 !~ /security/ { print $2; exit }' /etc/apt/sources.list)
  fi
  echo "${url:-http://deb.debian.org/debian}"
}

stamp_of() {
  cat "$clone/scripts/install-deps.sh" "$clone/scripts/debian13-root.sh" | sha256sum | cut -d' ' -f1
}

is_fresh() {
  [[ -f $root/.lekerdez-stamp && $(<"$root/.lekerdez-stamp") == "$(stamp_of)" ]]
}

# The variables a command in the root gets from here: the Firebird ones
# (the tests hand isql-fb its password in ISC_PASSWORD, never on a command
# line) and the session's language.
readonly passed=FIREBIRD,FIREBIRD_LOCK,ISC_USER,ISC_PASSWORD,LANG

# Runs CMD... chrooted into DIR in a mount namespace of its own, in place of
# this process (so a caller's $! is CMD's process id when we are root).
enter_root() {
  local dir=$1
  shift
  as_root cp /etc/hosts /etc/resolv.conf "$dir/etc/"
  local sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo "--preserve-env=$passed")
  exec "${sudo[@]}" unshare --mount --propagation private -- /bin/bash -c '
    set -e
    dir=$1 clone=$2 work=$3 passed=$4
    shift 4
    mount -t proc proc "$dir/proc"
    mount --rbind /dev "$dir/dev"
    mkdir -p "$dir$clone"
    mount --bind "$clone" "$dir$clone"
    [[ -d $dir$work ]] || work=/
    for name in $(compgen -e); do
      [[ ,$passed, == *",$name,"* ]] || unset "$name" 2>/dev/null || true
    done
    export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
      DEBIAN_FRONTEND=noninteractive
    exec chroot "$dir" /bin/bash -c "cd \"\$0\" && exec \"\$@\"" "$work" "$@"
  ' bash "$dir" "$clone" "$PWD" "$passed" "$@"
}

# As enter_root, in a child process.
in_root() {
  (enter_root "$@")
}

make_root() {
  local new=$root.new url
  url=$(archive_url)
  command -v debootstrap >/dev/null || die "debootstrap not found (apt-get install debootstrap)"
  echo "debian13-root: making $root from $url"
  as_root rm -rf -- "$new"
  as_root mkdir -p "$new"
  as_root unshare --mount --propagation private -- \
    debootstrap --variant=minbase "$suite" "$new" "$url" >"$cache/debootstrap.log" 2>&1 ||
    { tail -n 30 "$cache/debootstrap.log" >&2; die "debootstrap failed (log: $cache/debootstrap.log)"; }
  # Package scripts do not start services in the root.
  printf '#!/bin/sh\nexit 101\n' | as_root tee "$new/usr/sbin/policy-rc.d" >/dev/null
  as_root chmod 0755 "$new/usr/sbin/policy-rc.d"
  # How apt reaches the archive here (a proxy, the validity of a snapshot)
  # holds there too: the machine's own settings, not a package's.
  local conf
  for conf in /etc/apt/apt.conf.d/*; do
    if grep -q '^[[:space:]]*Acquire::' "$conf" 2>/dev/null && ! dpkg -S "$conf" >/dev/null 2>&1; then
      as_root cp -- "$conf" "$new/etc/apt/apt.conf.d/"
    fi
  done
  in_root "$new" "$clone/scripts/install-deps.sh" >"$cache/install-deps.log" 2>&1 ||
    { tail -n 30 "$cache/install-deps.log" >&2; die "install-deps.sh failed in the root (log: $cache/install-deps.log)"; }
  stamp_of | as_root tee "$new/.lekerdez-stamp" >/dev/null
  as_root rm -rf -- "$root"
  as_root mv -- "$new" "$root"
}

main() {
  [[ $# -ge 1 ]] || die "usage: debian13-root.sh make|path|run CMD..."
  case $1 in
    path) echo "$root" ;;
    make)
      as_root mkdir -p "$cache"
      exec {fd}>>"$lock"
      flock "$fd"
      is_fresh || make_root
      echo "$root"
      ;;
    run)
      shift
      [[ $# -ge 1 ]] || die "usage: debian13-root.sh run CMD..."
      [[ -d $cache ]] || die "no root yet (debian13-root.sh make)"
      exec {fd}>>"$lock"
      flock -s "$fd"
      is_fresh || die "$root is missing or stale (debian13-root.sh make)"
      enter_root "$root" "$@"
      ;;
    *) die "usage: debian13-root.sh make|path|run CMD..." ;;
  esac
}

main "$@"
