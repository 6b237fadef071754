#!/usr/bin/env bash
# The patcher against nginx on loopback, in one run:
#   - Check of 2 GiB in 200 installed files, beside `openssl dgst -sha256` over the same files;
#   - Install of 2 GiB in 64 files, beside `curl --parallel --parallel-max 6` fetching the same URLs;
#   - the peak memory of that install above the process before the run;
#   - with a second build folder, the same runs of that build's patcher beside them (before/after).
# Usage: launcher/bench/patcher.sh [build folder] [baseline build folder]
# (installs nginx when it is missing)
set -euo pipefail
build=${1:-build}
bench=$build/launcher/bench/patcher_bench
[ -x "$bench" ] || { echo "build $bench first (scripts/build $build)" >&2; exit 1; }
baseline=
if [ $# -ge 2 ]; then
  baseline=$2/launcher/bench/patcher_bench
  [ -x "$baseline" ] || { echo "build $baseline first" >&2; exit 1; }
fi

if ! command -v nginx >/dev/null && [ ! -x /usr/sbin/nginx ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends nginx
fi
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

dir=$(mktemp -d)
chmod 755 "$dir"  # nginx's workers may run as another user
nginx_pid=
cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

# Files of random bytes and a build list naming them with their digests and sizes.
make_build() {  # folder count size
  local folder=$1 count=$2 size=$3 i
  mkdir -p "$dir/www/files/$folder"
  for i in $(seq -w 1 "$count"); do
    head -c "$size" /dev/urandom >"$dir/www/files/$folder/f$i.pak"
  done
  {
    printf '{"version":"bench-%s","base":"/files/%s","files":[' "$folder" "$folder"
    local first=1 f
    for f in "$dir/www/files/$folder"/*.pak; do
      [ $first -eq 1 ] || printf ','
      first=0
      printf '{"path":"%s","sha256":"%s","size":%s}' "$(basename "$f")" \
        "$(sha256sum "$f" | cut -d' ' -f1)" "$(stat -c %s "$f")"
    done
    printf ']}'
  } >"$dir/manifest-$folder.json"
}
echo "== making the files"
make_build check 200 $(((2 << 30) / 200))
make_build install 64 $(((2 << 30) / 64))

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$dir/nginx"
cat >"$dir/nginx.conf" <<CONF
worker_processes 4;
pid $dir/nginx/nginx.pid;
error_log $dir/nginx/error.log;
daemon off;
events { worker_connections 256; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  client_body_temp_path $dir/nginx/body;
  proxy_temp_path $dir/nginx/proxy;
  fastcgi_temp_path $dir/nginx/fastcgi;
  uwsgi_temp_path $dir/nginx/uwsgi;
  scgi_temp_path $dir/nginx/scgi;
  server {
    listen 127.0.0.1:$port;
    root $dir/www;
    location = /api/client/manifest {
      default_type application/json;
      try_files /manifest.json =404;
    }
    location /files/ { }
  }
}
CONF
"$nginx_bin" -c "$dir/nginx.conf" -p "$dir/nginx" &
nginx_pid=$!
for _ in $(seq 100); do
  curl -s -o /dev/null "http://127.0.0.1:$port/files/" && break
  sleep 0.1
done
base="http://127.0.0.1:$port"

seconds() { awk '{ for (i = 1; i < NF; ++i) if ($(i + 1) == "s,") print $i }'; }
elapsed() {  # command... ; prints its wall time in seconds
  local s e
  s=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  e=$(date +%s.%N)
  awk -v s="$s" -v e="$e" 'BEGIN { print e - s }'
}
best() { sort -n | head -1; }

echo "== check: 200 files, 2 GiB, already installed"
cp "$dir/manifest-check.json" "$dir/www/manifest.json"
cat "$dir/www/files/check"/* >/dev/null  # into the page cache
ours=() theirs=() before=()
for _ in 1 2 3; do
  ours+=("$("$bench" "$base" "$dir/www/files/check" check | seconds)")
  theirs+=("$(elapsed openssl dgst -sha256 "$dir/www/files/check"/*)")
  [ -z "$baseline" ] || before+=("$("$baseline" "$base" "$dir/www/files/check" check | seconds)")
done
check_ours=$(printf '%s\n' "${ours[@]}" | best)
check_theirs=$(printf '%s\n' "${theirs[@]}" | best)
check_before=0
[ -z "$baseline" ] || check_before=$(printf '%s\n' "${before[@]}" | best)

echo "== install: 64 files, 2 GiB"
cp "$dir/manifest-install.json" "$dir/www/manifest.json"
cat "$dir/www/files/install"/* >/dev/null
urls=()
for f in "$dir/www/files/install"/*.pak; do urls+=("$base/files/install/$(basename "$f")"); done
ours=() theirs=() peaks=() before=()
for _ in 1 2 3; do
  rm -rf "$dir/target" "$dir/curl"
  out=$("$bench" "$base" "$dir/target" install)
  ours+=("$(echo "$out" | seconds)")
  peaks+=("$(echo "$out" | awk '{ for (i = 1; i < NF; ++i) if ($i == "RSS") print $(i + 1) }')")
  mkdir -p "$dir/curl"
  theirs+=("$(elapsed curl -s --parallel --parallel-max 6 --output-dir "$dir/curl" --remote-name-all "${urls[@]}")")
  if [ -n "$baseline" ]; then
    rm -rf "$dir/target"
    before+=("$("$baseline" "$base" "$dir/target" install | seconds)")
  fi
done
rm -rf "$dir/target" "$dir/curl"
install_ours=$(printf '%s\n' "${ours[@]}" | best)
install_theirs=$(printf '%s\n' "${theirs[@]}" | best)
install_peak=$(printf '%s\n' "${peaks[@]}" | sort -n | tail -1)
install_before=0
[ -z "$baseline" ] || install_before=$(printf '%s\n' "${before[@]}" | best)

awk -v co="$check_ours" -v ct="$check_theirs" -v io="$install_ours" -v it="$install_theirs" \
  -v peak="$install_peak" -v cb="$check_before" -v ib="$install_before" 'BEGIN {
  printf "check, patcher:       %.3f s\n", co
  printf "check, openssl dgst:  %.3f s   ratio %.2fx (goal <= 1.1x)\n", ct, co / ct
  if (cb > 0) printf "check, baseline:      %.3f s   this build / baseline %.2fx\n", cb, co / cb
  printf "install, patcher:     %.3f s\n", io
  printf "install, curl -Z:     %.3f s   ratio %.2fx (goal <= 1.2x)\n", it, io / it
  if (ib > 0) printf "install, baseline:    %.3f s   this build / baseline %.2fx\n", ib, io / ib
  printf "install peak memory:  %.1f MiB above the process before the run (goal <= 32 MiB)\n", peak / 1024
}'
