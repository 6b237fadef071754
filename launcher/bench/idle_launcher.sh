#!/bin/sh
# Measures the launcher under Xvfb against the test backend: the time from start to its first
# drawn frame, the CPU it uses over 20 s while signed in and idle, and its memory then (the peak
# resident size since start, and the resident size at the end).
#   launcher/bench/idle_launcher.sh [BUILD_DIR]     (default: build)
# IDLE_BENCH_WORLDS=1000 IDLE_BENCH_NEWS=100 serve that many generated worlds and posts in place
# of the sample's (the launcher asks for ten posts). IDLE_BENCH_CORE=N pins the launcher to core N.
# Run by hand; not part of the tests.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
launcher=$build/launcher/src/main/dorvantelm-launcher
backend=$build/launcher/tests/support/dorvantelm-test-backend
[ -x "$launcher" ] && [ -x "$backend" ] || { echo "build first: scripts/build build" >&2; exit 1; }

if [ "${IDLE_BENCH_INSIDE:-}" != 1 ]; then
  work=$(mktemp -d)
  trap 'kill "$backend_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
  mkdir -p "$work/build"
  printf '#!/bin/sh\n' > "$work/build/dorvantelm"
  "$backend" --build "$work/build" --version 1.0.0 --account bench:pw --sample \
    ${IDLE_BENCH_WORLDS:+--worlds "$IDLE_BENCH_WORLDS"} ${IDLE_BENCH_NEWS:+--news "$IDLE_BENCH_NEWS"} \
    > "$work/backend.log" 2>&1 &
  backend_pid=$!
  while ! head -n 1 "$work/backend.log" 2>/dev/null | grep -q '^http://'; do sleep 0.05; done
  export IDLE_BENCH_INSIDE=1 IDLE_BENCH_BASE="$(head -n 1 "$work/backend.log")" IDLE_BENCH_WORK="$work"
  DORVA_TEST_HOME="$work/home" "$root/launcher/tests/support/with-keyring" \
    "$root/launcher/tests/support/with-xvfb" --screen 1280x800x24 sh ${IDLE_BENCH_TRACE:+-x} "$0" "$build"
  exit
fi

work=$IDLE_BENCH_WORK
now_ms() { date +%s%3N; }
start=$(now_ms)
LIBGL_ALWAYS_SOFTWARE=1 DORVA_API_BASE=$IDLE_BENCH_BASE DORVA_LAUNCHER_AUTOLOGIN=bench/pw \
  DORVA_LAUNCHER_AUTOINSTALL=1 ${IDLE_BENCH_CORE:+taskset -c "$IDLE_BENCH_CORE"} "$launcher" \
  > "$work/launcher.log" 2>&1 &
pid=$!
# The first frame: the panel colour is on the screen.
shows_frame() {
  xwd -root -silent 2>/dev/null | xwdtopnm 2>/dev/null | pnmdepth 255 | ppmhist -noheader 2>/dev/null \
    | awk '$1 == 12 && $2 == 14 && $3 == 21 { found = 1 } END { exit !found }'
}
until shows_frame; do sleep 0.01; done
first_frame=$(( $(now_ms) - start ))
until grep -q 'up to date' "$work/launcher.log"; do sleep 0.1; done
sleep 2  # let the last answers of the sign-in settle before measuring idleness

ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks); w0=$(now_ms)
sleep 20
t1=$(ticks); w1=$(now_ms)
kib() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$pid/status"; }
peak=$(kib VmHWM); resident=$(kib VmRSS)
kill -TERM "$pid"; wait "$pid" || true
awk -v t="$((t1 - t0))" -v hz="$hz" -v ms="$((w1 - w0))" -v ff="$first_frame" \
    -v peak="$peak" -v resident="$resident" 'BEGIN {
  printf "start to first frame: %d ms\n", ff
  printf "idle, signed in: %.2f%% of one core over %.1f s\n", 100 * t / hz / (ms / 1000), ms / 1000
  printf "memory, idle: peak %d KiB, resident %d KiB\n", peak, resident
}'
