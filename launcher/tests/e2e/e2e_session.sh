#!/bin/sh
# The part of the end-to-end test that runs inside the D-Bus session and the X server.
set -eu
work=$E2E_WORK
install="$XDG_DATA_HOME/dorvantelm/game"
settings="$XDG_CONFIG_HOME/dorvantelm/launcher.json"
export LIBGL_ALWAYS_SOFTWARE=1 DORVA_API_BASE="$E2E_BASE"
unset DORVA_LAUNCHER_AUTOLOGIN DORVA_LAUNCHER_AUTOINSTALL

fail() {
  echo "e2e: $*" >&2
  for log in "$work"/launcher-*.log; do [ -f "$log" ] && { echo "== $log" >&2; cat "$log" >&2; }; done
  exit 1
}

# Under AddressSanitizer Mesa's driver is kept loaded to the end: the GL library unloads it before
# the leak check runs, and the memory that only the driver still points to would then look leaked.
preload=
asan=$(ldd "$E2E_LAUNCHER" | awk '/libasan/ { print $3 }')
if [ -n "$asan" ]; then
  for driver in /usr/lib/*/dri/swrast_dri.so /usr/lib/dri/swrast_dri.so; do
    [ -f "$driver" ] && { preload="$asan $driver"; break; }
  done
fi

launcher_pid=
start_launcher() {  # start_launcher NAME [VAR=VALUE...]
  name=$1
  shift
  (
    [ -z "$preload" ] || export LD_PRELOAD="$preload"
    exec env "$@" "$E2E_LAUNCHER"
  ) > "$work/launcher-$name.log" 2> "$work/launcher-$name.err" &
  launcher_pid=$!
}

stop_launcher() {
  kill -TERM "$launcher_pid"
  status=0
  wait "$launcher_pid" || status=$?
  [ "$status" -eq 0 ] || fail "the launcher ended with status $status: $(cat "$work/launcher-$name.err")"
}

# wait_for DESCRIPTION COMMAND...: retries COMMAND for up to three minutes.
wait_for() {
  what=$1
  shift
  deadline=$(( $(date +%s) + 180 ))
  until "$@"; do
    kill -0 "$launcher_pid" 2>/dev/null || fail "the launcher stopped while waiting for $what"
    [ "$(date +%s)" -lt "$deadline" ] || fail "timed out waiting for $what"
    sleep 0.1
  done
}

# The screen as a PNG, and its colours as "R G B" lines.
# The window's part of the screen as a PNG (the window's own visual may carry alpha, which the
# converters misread, so the root window is captured and cut).
screenshot() {
  geometry=$(xwininfo -name "Dorvantelm Launcher" 2>/dev/null | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { if (w) print x, y, w, h }')
  [ -n "$geometry" ] || return 1
  # shellcheck disable=SC2086
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmcut $geometry | pnmtopng > "$1" 2>/dev/null
}
colors() { pngtopnm "$1" | ppmhist -noheader | awk '{print $1, $2, $3}'; }
# The sign-in screen is drawn: its gold title is on the screen.
shows_title() { screenshot "$work/shot.png" && colors "$work/shot.png" | grep -qx '255 215 100'; }
shows_no_title() { screenshot "$work/shot.png" && ! colors "$work/shot.png" | grep -qx '255 215 100'; }
has_line() { grep -qF "$2" "$work/launcher-$1.log"; }

# 1. Nobody signed in yet: the sign-in screen.
start_launcher first
wait_for "the sign-in screen" shows_title
cp "$work/shot.png" "$E2E_SHOTS/e2e-sign-in.png"
stop_launcher

# 2. Sign-in from the environment and the unattended install.
start_launcher install DORVA_LAUNCHER_AUTOLOGIN=tester/s3cret/pw DORVA_LAUNCHER_AUTOINSTALL=1
wait_for "the installed build" has_line install "[smoke] up to date: build 1.2.3"
wait_for "the signed-in window" shows_no_title
cp "$work/shot.png" "$E2E_SHOTS/e2e-signed-in.png"
stop_launcher

expected="[smoke] update available 1.2.3: 3 files, $E2E_BYTES bytes — installing"
grep -qxF "$expected" "$work/launcher-install.log" || fail "no line \"$expected\""
[ "$(grep -c '^\[smoke\]' "$work/launcher-install.log")" -eq 2 ] || fail "unexpected smoke lines"
cmp -s "$work/build/data/world.pak" "$install/data/world.pak" || fail "world.pak differs"
cmp -s "$work/build/readme.txt" "$install/readme.txt" || fail "readme.txt differs"
cmp -s "$work/build/dorvantelm" "$install/dorvantelm" || fail "dorvantelm differs"
[ "$(stat -c %a "$install/dorvantelm")" = 755 ] || fail "dorvantelm is not mode 0755"
[ "$(cat "$install/version.txt")" = 1.2.3 ] || fail "version.txt does not name the build"
grep -qF '"account": "tester"' "$settings" || fail "the settings do not name the account"
token=$(secret-tool lookup service dorvantelm-launcher username tester) \
  || fail "no refresh token in the secret store"
[ -n "$token" ] || fail "an empty refresh token in the secret store"

# 3. A second start restores the remembered session; the build is up to date.
start_launcher restore DORVA_LAUNCHER_AUTOINSTALL=1
wait_for "the restored session" has_line restore "[smoke] up to date: build 1.2.3"
stop_launcher
[ "$(grep -c '^\[smoke\]' "$work/launcher-restore.log")" -eq 1 ] || fail "the restore reinstalled"
