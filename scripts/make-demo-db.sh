#!/usr/bin/env bash
# make-demo-db.sh PATH: creates the demo database at PATH (embedded engine,
# SQL dialect 1, default character set WIN1250) from demo-db.sql beside
# this script, and its legacy table from demo-db-legacy.sql. Refuses to
# touch an existing file.
set -euo pipefail
unset ISC_USER ISC_PASSWORD

[[ $# -eq 1 ]] || { echo "usage: make-demo-db.sh PATH" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
path=$(realpath -m -- "$1")
[[ ! -e $path ]] || { echo "make-demo-db: $path already exists" >&2; exit 1; }
# shellcheck source=scripts/embedded-env.sh
source "$here/embedded-env.sh"

errors=$(mktemp)
created=""
cleanup() {
  rm -f -- "$errors"
  [[ -z $created ]] || rm -f -- "$path"
}
trap cleanup EXIT

# The SQL file is UTF-8; over a UTF8 connection the server stores its text
# as the same letters in both the WIN1250 and the UTF8 columns. Dialect 1
# warns about every DATE column (it is a timestamp there): show isql's
# messages only when something failed.
created=yes
if ! {
  echo "SET SQL DIALECT 1;"
  echo "CREATE DATABASE '${path//\'/\'\'}' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1250;"
  cat "$here/demo-db.sql"
} | isql-fb -q -bail -sqldialect 1 -ch UTF8 >/dev/null 2>"$errors"; then
  cat "$errors" >&2
  echo "make-demo-db: could not create $path" >&2
  exit 1
fi
# The legacy table's text as the bytes of code page 1250, stored unchanged
# by a connection of character set NONE, as the Windows program stored them.
legacy=$(mktemp)
trap 'rm -f -- "$legacy"; cleanup' EXIT
if ! iconv -f UTF-8 -t WINDOWS-1250 "$here/demo-db-legacy.sql" >"$legacy" \
  || ! isql-fb -q -bail -sqldialect 1 -ch NONE -i "$legacy" "$path" >/dev/null 2>"$errors"; then
  cat "$errors" >&2
  echo "make-demo-db: could not fill the legacy table of $path" >&2
  exit 1
fi
created=""
echo "make-demo-db: created $path"
