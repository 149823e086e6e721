#!/usr/bin/env bash
# Fuzzes the statement scanner for SECONDS (default 60): configures a clang
# build in build-fuzz with -DLEKERDEZ_FUZZ=ON, builds the libFuzzer target
# and runs it on a copy of the seed corpus, so the committed seeds stay as
# they are. Exits non-zero when the target crashes, leaks, hangs or finds an
# input that breaks its property; the failing input is kept in
# build-fuzz/fuzz-artifacts/.
set -euo pipefail

seconds=${1:-60}
if ! [[ $seconds =~ ^[0-9]+$ ]] || ((seconds == 0)); then
    echo "usage: $0 SECONDS" >&2
    exit 2
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DLEKERDEZ_FUZZ=ON -DLEKERDEZ_WERROR=ON >/dev/null
cmake --build "$build" -j2 --target fuzz_sql_text

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$root"/tests/fuzz/corpus/* "$corpus"/
mkdir -p "$build/fuzz-artifacts"

log=$build/fuzz-last.log
status=0
"$build/fuzz_sql_text" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/" "$corpus" \
    >"$log" 2>&1 || status=$?

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
if ((status != 0)); then
    tail -n 40 "$log" >&2
    echo "fuzz_sql_text FAILED (exit $status); input kept in $build/fuzz-artifacts/" >&2
    exit "$status"
fi
echo "fuzz_sql_text: ${runs:-?} executions in ${seconds} s (${rate:-?}/s), no failure"
