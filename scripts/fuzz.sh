#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer (the
# "fuzz" preset), and runs each for a bounded time (FUZZ_SECONDS, 20 by default) from its seeds:
# the probe records of tests/data for the record reader, tests/fuzz/seeds for the request reader.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-20}
build="$root/build/fuzz"
cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
# libFuzzer reads seeds from folders only: the records are copied into one of the build's.
records="$build/seeds/snapshot_fuzz"
rm -rf "$records"
mkdir -p "$records"
cp "$root"/tests/data/snapshot-*.json "$records"
for target in snapshot_fuzz ipc_message_fuzz; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  case $target in
    snapshot_fuzz) seeds=$records ;;
    *) seeds="$root/tests/fuzz/seeds/$target" ;;
  esac
  "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$corpus" "$seeds" 2>&1 | tail -n 14
done
