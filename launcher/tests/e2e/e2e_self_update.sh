#!/bin/sh
# End to end: the launcher replaces itself through the real window. A copy of the launcher in a
# temporary folder finds another launcher version in the test backend's build list; a click on
# "Update & restart" under Xvfb must swap the copy for the served launcher (a small script that
# records how it was started) and end the old process with status 0. The next start of a real
# launcher there deletes the old executable.
#   e2e_self_update.sh LAUNCHER BACKEND WITH_KEYRING SCREENSHOT_DIR
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_common.sh"

fail() {
  echo "e2e-self-update: $*" >&2
  print_launcher_logs "${E2E_WORK:-/nonexistent}"
  exit 1
}

# wait_for DESCRIPTION COMMAND...: retries COMMAND for up to three minutes.
wait_for() {
  what=$1
  shift
  deadline=$(($(date +%s) + 180))
  until "$@"; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "timed out waiting for $what"
    sleep 0.1
  done
}

# ---------------------------------------------------------------------------------------------
# Inside the D-Bus session and the X server.
if [ "${1:-}" = --in-session ]; then
  work=$E2E_WORK
  exe="$work/app/dorvantelm-launcher"
  export LIBGL_ALWAYS_SOFTWARE=1 DORVA_API_BASE="$E2E_BASE"
  unset DORVA_LAUNCHER_AUTOLOGIN DORVA_LAUNCHER_AUTOINSTALL

  asan_preload "$exe"

  launcher_pid=
  start_launcher() { # start_launcher NAME: runs the launcher copy from the folder "cwd"
    name=$1
    (
      cd "$work/cwd"
      [ -z "$preload" ] || export LD_PRELOAD="$preload"
      exec "$exe"
    ) >"$work/launcher-$name.log" 2>"$work/launcher-$name.err" &
    launcher_pid=$!
  }
  running() { kill -0 "$launcher_pid" 2>/dev/null; }
  ended() { ! running; }

  # The window's part of the screen, as X Y WIDTH HEIGHT and as a PNG.
  window_geometry() {
    wid=$(xdotool search --name '^Dorvantelm Launcher$' 2>/dev/null | head -n 1)
    [ -n "$wid" ] || return 1
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    geometry="$X $Y $WIDTH $HEIGHT"
  }
  screenshot() {
    window_geometry || return 1
    # shellcheck disable=SC2086
    xwd -root -silent | xwdtopnm 2>/dev/null | pnmcut $geometry | pnmtopng >"$1" 2>/dev/null
  }
  # "X Y" of the centre of the pixels in colour R G B within the top 60 rows of a PNG.
  center_of() {
    pngtopnm "$1" | pamcut -top 0 -height 60 | pnmtoplainpnm | awk -v r="$2" -v g="$3" -v b="$4" '
      NR == 2 { width = $1 }
      NR > 3 { for (i = 1; i <= NF; i++) v[n++] = $i }
      END {
        for (p = 0; 3 * p + 2 < n; p++) {
          if (v[3*p] != r || v[3*p+1] != g || v[3*p+2] != b) continue
          x = p % width; y = int(p / width)
          if (!found++) { minx = maxx = x; miny = maxy = y }
          if (x < minx) minx = x; if (x > maxx) maxx = x
          if (y < miny) miny = y; if (y > maxy) maxy = y
        }
        if (found) print int((minx + maxx) / 2), int((miny + maxy) / 2)
      }'
  }
  # The update row: its gold label and the button's fill at the top of the window.
  shows_offer() {
    running || fail "the launcher stopped while waiting for the update row"
    screenshot "$work/shot.png" && [ -n "$(center_of "$work/shot.png" 255 215 100)" ] &&
      button=$(center_of "$work/shot.png" 30 34 46) && [ -n "$button" ]
  }

  # 1. The copy offers the served launcher; "Update & restart" is clicked.
  start_launcher update
  wait_for "the update row" shows_offer
  cp "$work/shot.png" "$E2E_SHOTS/e2e-launcher-update.png"
  set -- $button
  # Then away: the restarted launcher's window opens in the same place, and a button under the
  # pointer would show hovered.
  xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1 mousemove --sync "$X" "$Y"

  # 2. The old process ends with status 0 once the new launcher has started.
  wait_for "the old launcher to end" ended
  status=0
  wait "$launcher_pid" || status=$?
  [ "$status" -eq 0 ] || fail "the replaced launcher ended with status $status"
  wait_for "the new launcher's record" test -f "$work/new-launcher.txt"
  record=$(cat "$work/new-launcher.txt")
  [ "$(printf '%s\n' "$record" | sed -n 1p)" = started ] || fail "record: $record"
  [ "$(printf '%s\n' "$record" | sed -n 2p)" = 0 ] || fail "the new launcher got arguments: $record"
  [ "$(printf '%s\n' "$record" | sed -n 3p)" = "$(cd "$work/cwd" && pwd -P)" ] ||
    fail "the new launcher runs elsewhere: $record"
  # Only the three standard streams: no socket, no file of the old launcher.
  fds=$(printf '%s\n' "$record" | awk '/ -> / && $NF !~ /^\/proc\/.*\/fd$/ { print $(NF-2) }' |
    sort -n | tr '\n' ' ')
  [ "$fds" = "0 1 2 " ] || fail "the new launcher inherited descriptors $fds: $record"

  cmp -s "$work/files/DorvantelmLauncher-linux" "$exe" || fail "the executable was not replaced"
  [ "$(stat -c %a "$exe")" = 755 ] || fail "the new executable is not mode 0755"
  cmp -s "$E2E_LAUNCHER" "$exe.old" || fail "the old executable was not kept as .old"
  [ ! -e "$exe.new" ] && [ ! -e "$exe.part" ] || fail "a download file was left behind"

  # 3. A real launcher started there again deletes the old executable, and still offers.
  cp "$E2E_LAUNCHER" "$exe"
  start_launcher restart
  wait_for "the old executable to go" test ! -e "$exe.old"
  wait_for "the update row after the restart" shows_offer
  kill -TERM "$launcher_pid"
  status=0
  wait "$launcher_pid" || status=$?
  [ "$status" -eq 0 ] || fail "the restarted launcher ended with status $status"
  exit 0
fi

# ---------------------------------------------------------------------------------------------
launcher=$1 backend=$2 with_keyring=$3 shots=$4
make_work_folder

mkdir -p "$work/app" "$work/cwd" "$work/files"
cp "$launcher" "$work/app/dorvantelm-launcher"
# The served launcher writes down how it was started, then says it is through.
cat >"$work/files/DorvantelmLauncher-linux" <<'EOF'
#!/bin/sh
{ echo started; echo "$#"; pwd -P; ls -l /proc/self/fd; } > "$E2E_WORK/new-launcher.part"
mv "$E2E_WORK/new-launcher.part" "$E2E_WORK/new-launcher.txt"
EOF

start_backend "$work/backend.log" --launcher "$work/files/DorvantelmLauncher-linux" \
  --launcher-version 9.9.9

export E2E_LAUNCHER="$launcher" E2E_BASE="$base" E2E_WORK="$work" E2E_SHOTS="$shots"
DORVA_TEST_HOME="$work/home" "$with_keyring" \
  "$here/../support/with-xvfb" --screen 1280x800x24 sh "$0" --in-session ||
  fail "the session failed"

grep -q 'GET /files/DorvantelmLauncher-linux 200' "$work/backend.log" ||
  fail "the launcher was not downloaded: $(cat "$work/backend.log")"
echo "e2e-self-update: passed"
