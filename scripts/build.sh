#!/usr/bin/env bash
# build.sh [BUILD_DIR] [CMAKE_ARGS...]: configures (Ninja, RelWithDebInfo)
# and builds the project. BUILD_DIR defaults to build/ in the source tree;
# later CMAKE_ARGS override the defaults (-DCMAKE_BUILD_TYPE=Debug, ...).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=${1:-$root/build}
shift $(($# > 0 ? 1 : 0))
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
# Two cores are all a CI machine has.
cmake --build "$dir" -j2
