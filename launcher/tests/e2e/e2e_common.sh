# Shell functions that the end-to-end scripts share; sourced, never run on its own.
# The sourcing script defines fail MESSAGE, which reports and ends the test.

# make_work_folder: sets $work to a new temporary folder; when the script ends, the test backend
# is stopped and the folder removed.
make_work_folder() {
  work=$(mktemp -d)
  backend_pid=
  trap 'stop_backend; rm -rf "$work"' EXIT
}

# start_backend LOG [ARGS...]: starts the test backend program $backend with ARGS, its output
# into LOG, and waits for the base URL it prints first. Sets $backend_pid and $base.
start_backend() {
  log=$1
  shift
  "$backend" "$@" >"$log" 2>&1 &
  backend_pid=$!
  for _ in $(seq 1 300); do
    base=$(head -n 1 "$log" 2>/dev/null || true)
    case $base in http://*) return 0 ;; esac
    kill -0 "$backend_pid" 2>/dev/null || fail "the test backend did not start: $(cat "$log")"
    sleep 0.1
  done
  fail "the test backend printed no base URL: $(cat "$log")"
}

stop_backend() {
  [ -n "${backend_pid:-}" ] && kill "$backend_pid" 2>/dev/null && wait "$backend_pid" 2>/dev/null
  backend_pid=
}

# asan_preload LAUNCHER: sets $preload to what LD_PRELOAD must hold for LAUNCHER, empty for a
# build without AddressSanitizer. Under it Mesa's driver is kept loaded to the end: the GL library
# unloads it before the leak check runs, and the memory that only the driver still points to
# would then look leaked.
asan_preload() {
  preload=
  asan=$(ldd "$1" 2>/dev/null | awk '/libasan/ { print $3 }')
  [ -n "$asan" ] || return 0
  for driver in /usr/lib/*/dri/swrast_dri.so /usr/lib/dri/swrast_dri.so; do
    [ -f "$driver" ] && { preload="$asan $driver"; return 0; }
  done
}

# print_launcher_logs FOLDER: the standard output and error of every launcher started there
# (launcher-NAME.log and launcher-NAME.err), on standard error.
print_launcher_logs() {
  for out in "$1"/launcher-*.log; do
    for log in "$out" "${out%.log}.err"; do
      [ -s "$log" ] && { echo "== $log" >&2; cat "$log" >&2; }
    done
  done
  return 0
}
