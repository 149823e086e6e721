#!/usr/bin/env bash
# build.sh [BUILD_DIR] [--target NAME]... [CMAKE_ARGS...]: configures (Ninja,
# RelWithDebInfo) and builds the project, or only the named targets.
# BUILD_DIR defaults to build/ in the source tree; CMAKE_ARGS override the
# defaults (-DCMAKE_BUILD_TYPE=Debug, -DLEKERDEZ_SANITIZE=ON, ...).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=${1:-$root/build}
shift $(($# > 0 ? 1 : 0))
targets=()
while [[ ${1:-} == --target ]]; do
  [[ $# -ge 2 ]] || { echo "build.sh: --target needs a name" >&2; exit 2; }
  targets+=(--target "$2")
  shift 2
done
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
# Two cores are all a CI machine has.
cmake --build "$dir" -j2 "${targets[@]}"
