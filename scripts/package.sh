#!/usr/bin/env bash
# package.sh [OUT_DIR]: builds the program and its desktop files and makes
# the Debian package lekerdez_<version>_<arch>.deb in OUT_DIR (default: the
# current folder) with CPack. The build folder is LEKERDEZ_BUILD_DIR
# (default build/ in the source tree), configured by scripts/build.sh when it
# is not yet. The package's path is the last line printed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
die() { echo "package: $*" >&2; exit 1; }

[[ $# -le 1 ]] || { echo "usage: package.sh [OUT_DIR]" >&2; exit 2; }
out=$(realpath -m -- "${1:-.}")
dir=$(realpath -m -- "${LEKERDEZ_BUILD_DIR:-$root/build}")
command -v dpkg-shlibdeps >/dev/null || die "dpkg-shlibdeps not found (scripts/install-deps.sh installs dpkg-dev)"

if [[ -f $dir/CMakeCache.txt ]]; then
  # An instrumented program is for tests, not for users.
  ! grep -q '^LEKERDEZ_SANITIZE:BOOL=ON$' "$dir/CMakeCache.txt" ||
    die "$dir is a sanitized build; package a normal one"
  cmake --build "$dir" -j2 --target lekerdez lekerdez_data
else
  "$root/scripts/build.sh" "$dir" --target lekerdez --target lekerdez_data
fi

mkdir -p "$out"
log=$(mktemp)
trap 'rm -f -- "$log"; rm -rf -- "$out/_CPack_Packages"' EXIT
if ! (cd "$dir" && cpack --config CPackConfig.cmake -G DEB -B "$out") >"$log" 2>&1; then
  cat "$log" >&2
  die "cpack failed"
fi
package=$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' "$log")
[[ -f $package ]] || { cat "$log" >&2; die "cpack named no package"; }
echo "$package"
