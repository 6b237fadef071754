#!/bin/sh
# Two launcher builds side by side: idle_launcher.sh on each in turn, ROUNDS times, the launcher
# pinned to one core, so that both see the same machine.
#   launcher/bench/idle_launcher_compare.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR [ROUNDS] [CORE]
# (defaults: 3 rounds, core 2). Run by hand on a quiet machine; not part of the tests.
set -eu
[ $# -ge 2 ] || { sed -n '2,5p' "$0" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
before=$1 after=$2 rounds=${3:-3}
export IDLE_BENCH_CORE="${4:-2}"
i=1
while [ "$i" -le "$rounds" ]; do
  for build in "$before" "$after"; do
    echo "== round $i: $build"
    "$here/idle_launcher.sh" "$build" 2>/dev/null | grep -v '^dbus-daemon'
  done
  i=$((i + 1))
done
