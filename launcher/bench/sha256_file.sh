#!/usr/bin/env bash
# sha256_file beside `openssl dgst -sha256` over the same 1 GiB file in the page cache, and the
# peak memory of hashing 1 MiB against 1 GiB. Usage: launcher/bench/sha256_file.sh [build folder]
set -euo pipefail
build=${1:-build}
bench=$build/launcher/bench/sha256_file_bench
[ -x "$bench" ] || { echo "build $bench first (scripts/build $build)" >&2; exit 1; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
head -c $((1 << 30)) /dev/urandom >"$dir/big"
head -c $((1 << 20)) /dev/urandom >"$dir/small"
cat "$dir/big" >/dev/null  # into the page cache

best() { sort -n | head -1; }
ours=() theirs=()
for _ in 1 2 3 4 5; do
  ours+=("$("$bench" "$dir/big" | awk '{print $3}')")
  s=$(date +%s.%N); openssl dgst -sha256 "$dir/big" >/dev/null; e=$(date +%s.%N)
  theirs+=("$(awk -v s="$s" -v e="$e" 'BEGIN { print e - s }')")
done
o=$(printf '%s\n' "${ours[@]}" | best)
t=$(printf '%s\n' "${theirs[@]}" | best)
awk -v o="$o" -v t="$t" 'BEGIN {
  printf "sha256_file:        %.3f s (%.0f MiB/s)\n", o, 1024 / o
  printf "openssl dgst:       %.3f s (%.0f MiB/s)\n", t, 1024 / t
  printf "throughput ratio:   %.3f (goal >= 0.9)\n", t / o
}'
printf 'peak RSS, 1 MiB:    %s KiB\n' "$("$bench" "$dir/small" | awk '{print $9}')"
printf 'peak RSS, 1 GiB:    %s KiB\n' "$("$bench" "$dir/big" | awk '{print $9}')"
