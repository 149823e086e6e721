# shellcheck shell=bash
# Sourced by make-demo-db.sh, whose isql-fb opens a database with the
# embedded engine.
#
# The engine keeps its lock files in /tmp/firebird, which only root and group
# firebird may write. Any other user gets the private lock folder that the
# program itself picks in that case (mode 0700). That is safe while the
# engine runs in its default Super mode, which opens each database file
# exclusively, so no two processes share a file anyway.
if [[ -z ${FIREBIRD_LOCK:-} && ! -w /tmp/firebird ]]; then
  if [[ -n ${XDG_RUNTIME_DIR:-} ]]; then
    FIREBIRD_LOCK=$XDG_RUNTIME_DIR/lekerdez/firebird-lock
  else
    FIREBIRD_LOCK=${XDG_CACHE_HOME:-$HOME/.cache}/lekerdez/firebird-lock
  fi
  export FIREBIRD_LOCK
  mkdir -p "$FIREBIRD_LOCK"
  chmod 0700 "$FIREBIRD_LOCK" "${FIREBIRD_LOCK%/*}"
fi
