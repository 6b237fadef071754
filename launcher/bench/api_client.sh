#!/usr/bin/env bash
# ApiClient over loopback against the test backend program: 1,000 GET "/api/worlds" one after
# another beside the curl program fetching the same URL 1,000 times on one connection, and the
# memory that decoding a 12 MB build list adds. Usage: launcher/bench/api_client.sh [build folder]
set -euo pipefail
build=${1:-build}
bench=$build/launcher/bench/api_client_bench
backend=$build/launcher/tests/support/dorvantelm-test-backend
for program in "$bench" "$backend"; do
  [ -x "$program" ] || { echo "build $program first (scripts/build $build)" >&2; exit 1; }
done

dir=$(mktemp -d)
backend_pid=
cleanup() {
  [ -n "$backend_pid" ] && kill "$backend_pid" 2>/dev/null && wait "$backend_pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

# A build list of 12 MB: 100,000 entries of about 120 bytes.
awk 'BEGIN {
  srand(1)
  printf "{\"version\":\"1.0.0\",\"base\":\"/build\",\"files\":["
  for (i = 0; i < 100000; i++) {
    digest = ""
    for (j = 0; j < 64; j++) digest = digest substr("0123456789abcdef", int(rand() * 16) + 1, 1)
    printf "%s{\"path\":\"data/pack%03d/file%06d.pak\",\"sha256\":\"%s\",\"size\":%d}",
      (i ? "," : ""), i % 1000, i, digest, int(rand() * 100000000)
  }
  printf "]}"
}' >"$dir/manifest.json"

"$backend" --sample --raw "/api/client/manifest=$dir/manifest.json" >"$dir/backend.out" &
backend_pid=$!
for _ in $(seq 100); do
  [ -s "$dir/backend.out" ] && break
  sleep 0.05
done
base=$(head -1 "$dir/backend.out")

best() { sort -n | tail -1; }
ours=() theirs=()
urls=()
for _ in $(seq 1000); do urls+=("$base/api/worlds"); done
for _ in 1 2 3 4 5; do
  ours+=("$("$bench" worlds "$base" 1000 | awk '{print $6}')")
  s=$(date +%s.%N)
  curl -s "${urls[@]}" >/dev/null
  e=$(date +%s.%N)
  theirs+=("$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.0f", 1000 / (e - s) }')")
done
o=$(printf '%s\n' "${ours[@]}" | best)
t=$(printf '%s\n' "${theirs[@]}" | best)
echo "ApiClient::worlds:  $o requests/s (best of 5)"
echo "curl, one command:  $t requests/s (best of 5)"
awk -v o="$o" -v t="$t" 'BEGIN { printf "ratio:              %.2f (goal >= 1)\n", o / t }'
printf 'build list of %s bytes: ' "$(stat -c %s "$dir/manifest.json")"
"$bench" manifest "$base"
