#!/bin/sh
# End to end: the real launcher under Xvfb against the test backend program, inside a private
# D-Bus session with gnome-keyring, with HOME and the XDG folders in a temporary folder.
#   e2e_test.sh LAUNCHER BACKEND WITH_KEYRING SCREENSHOT_DIR
set -eu
launcher=$1 backend=$2 with_keyring=$3 shots=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_common.sh"

make_work_folder

fail() { echo "e2e: $*" >&2; exit 1; }

# A small build: the game executable, data files in a folder, a text file. The six data files
# stop at the backend's file gate after their first 20,000 bytes, so the progress bar stays part
# filled until the session has seen it and sends the backend SIGUSR1. The game writes a line to
# each of its streams, then writes down how it was started: its arguments, its working directory
# and NO_COLOR.
mkdir -p "$work/build/data"
cat >"$work/build/dorvantelm" <<'GAME'
#!/bin/sh
echo "Dorvantelm game: to standard output"
echo "Dorvantelm game: to standard error" >&2
{ printf '%s\n' "$@"; pwd -P; echo "NO_COLOR=${NO_COLOR-}"; } >"$E2E_WORK/game-run.part"
mv "$E2E_WORK/game-run.part" "$E2E_WORK/game-run.txt"
GAME
head -c 300000 /dev/urandom > "$work/build/data/world.pak"
for i in 1 2 3 4 5; do head -c 40000 /dev/urandom > "$work/build/data/part-$i.dat"; done
printf 'Welcome to Dorvantelm.\n' > "$work/build/readme.txt"

start_backend "$work/backend.log" --build "$work/build" --version 1.2.3 \
  --account tester:s3cret/pw --sample --hold-files 20000

export E2E_LAUNCHER="$launcher" E2E_BASE="$base" E2E_WORK="$work" E2E_SHOTS="$shots" \
  E2E_BACKEND="$backend" E2E_BACKEND_PID="$backend_pid"
DORVA_TEST_HOME="$work/home" "$with_keyring" \
  "$here/../support/with-xvfb" --screen 1280x800x24 sh "$here/e2e_session.sh" \
  || fail "the session failed"

grep -q 'POST /api/auth/refresh' "$work/backend.log" \
  || fail "the second start did not restore the session: $(cat "$work/backend.log")"
echo "e2e: passed"
