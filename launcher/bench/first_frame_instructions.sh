#!/bin/sh
# The instructions the launcher runs from start to its first drawn frame, counted by callgrind
# under Xvfb with software OpenGL: repeatable on a busy machine, where timings are not. Shows the
# sign-in screen (the backend address leads nowhere, nothing is signed in or restored).
#   launcher/bench/first_frame_instructions.sh [BUILD_DIR...]     (default: build)
# Run by hand; not part of the tests.
set -eu
[ $# -gt 0 ] || set -- build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for build in "$@"; do
  launcher=$build/launcher/src/main/dorvantelm-launcher
  [ -x "$launcher" ] || { echo "build $launcher first" >&2; exit 1; }
  run=$(mktemp -d "$work/run.XXXXXX")
  # The first dump is written after the first buffer swap; the launcher is then stopped.
  HOME=$run XDG_CONFIG_HOME=$run/config XDG_DATA_HOME=$run/data LIBGL_ALWAYS_SOFTWARE=1 \
    DORVA_API_BASE=http://127.0.0.1:9 DORVA_LAUNCHER_AUTOLOGIN= \
    "$(dirname "$0")/../tests/support/with-xvfb" --screen 1280x800x24 sh -c '
      valgrind --tool=callgrind --dump-after=SDL_GL_SwapWindow \
        --callgrind-out-file="$1/cg.%p" "$2" > "$1/launcher.log" 2>&1 &
      pid=$!
      until ls "$1"/cg.*.1 > /dev/null 2>&1; do sleep 0.5; done
      kill -TERM "$pid"; wait "$pid" || true' sh "$run" "$launcher"
  printf '%s: %s instructions to the first frame\n' "$build" \
    "$(awk '/^totals:/ { print $2 }' "$run"/cg.*.1)"
done
