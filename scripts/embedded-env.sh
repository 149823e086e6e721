# shellcheck shell=bash
# Sourced by the scripts that open databases with the embedded engine.
#
# The engine keeps its lock files in /tmp/firebird, which only root and group
# firebird may write. Any other user gets a private lock folder instead. That
# is safe while the engine runs in its default Super mode, which opens each
# database file exclusively, so no two processes share a file anyway.
if [[ -z ${FIREBIRD_LOCK:-} && ! -w /tmp/firebird ]]; then
  FIREBIRD_LOCK=${XDG_RUNTIME_DIR:-/tmp}/firebird-$(id -u)
  export FIREBIRD_LOCK
  mkdir -p "$FIREBIRD_LOCK"
  chmod 0700 "$FIREBIRD_LOCK"
fi
