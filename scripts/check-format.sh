#!/usr/bin/env bash
# Fails when a C++ file of the project differs from what clang-format makes
# of it with the project's .clang-format, and names the places.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
find app bench db tests text ui -name '*.cpp' -o -name '*.h' | sort | xargs clang-format --dry-run -Werror
echo "check-format: every C++ file is formatted"
