#!/bin/sh
# The part of the end-to-end test that runs inside the D-Bus session and the X server.
set -eu
work=$E2E_WORK
install="$XDG_DATA_HOME/dorvantelm/game"
settings="$XDG_CONFIG_HOME/dorvantelm/launcher.json"
export LIBGL_ALWAYS_SOFTWARE=1 DORVA_API_BASE="$E2E_BASE"
unset DORVA_LAUNCHER_AUTOLOGIN DORVA_LAUNCHER_AUTOINSTALL
. "$(cd "$(dirname "$0")" && pwd)/e2e_common.sh"

fail() {
  echo "e2e: $*" >&2
  [ -f "$work/shot.png" ] && cp "$work/shot.png" "$E2E_SHOTS/e2e-failed.png"
  print_launcher_logs "$work"
  exit 1
}

asan_preload "$E2E_LAUNCHER"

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
  [ "$status" -eq 0 ] || fail "the launcher $name ended with status $status"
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

# The window's part of the screen as a PNG (the window's own visual may carry alpha, which the
# converters misread, so the root window is captured and cut). Sets $window_x and $window_y.
screenshot() {
  geometry=$(xwininfo -name "Dorvantelm Launcher" 2>/dev/null | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { if (w) print x, y, w, h }')
  [ -n "$geometry" ] || return 1
  # shellcheck disable=SC2086
  set -- "$1" $geometry
  window_x=$2 window_y=$3
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmcut "$2" "$3" "$4" "$5" | pnmtopng > "$1" 2>/dev/null
}
shot=$work/shot.png
# The colours of the last shot, or of a region of it (X Y WIDTH HEIGHT), as "R G B" lines.
colors() {
  if [ $# -eq 0 ]; then pngtopnm "$shot"; else pngtopnm "$shot" | pnmcut "$@"; fi \
    | ppmhist -noheader | awk '{print $1, $2, $3}'
}
# has_color "R G B" [X Y WIDTH HEIGHT]
has_color() { c=$1; shift; colors "$@" | grep -qx "$c"; }
# The box "LEFT TOP RIGHT BOTTOM" of the pixels of colour "R G B" in a region of the last shot.
box_of() {
  c=$1 x0=$2 y0=$3
  shift
  pngtopnm "$shot" | pnmcut "$@" | pnmtoplainpnm | awk -v c="$c" -v x0="$x0" -v y0="$y0" '
    BEGIN { split(c, want, " ") }
    { for (i = 1; i <= NF; i++) token[++n] = $i }
    END {
      w = token[2]
      for (k = 5; k + 2 <= n; k += 3) {
        if (token[k] != want[1] || token[k + 1] != want[2] || token[k + 2] != want[3]) continue
        p = (k - 5) / 3; x = p % w; y = int(p / w)
        if (!found || x < l) l = x; if (!found || x > r) r = x
        if (!found || y < t) t = y; if (!found || y > b) b = y
        found = 1
      }
      if (found) print l + x0, t + y0, r + x0, b + y0
    }'
}
# click_box "LEFT TOP RIGHT BOTTOM": a click in the middle of it, through the X server.
click_box() {
  # shellcheck disable=SC2086
  set -- $1
  xdotool mousemove --sync $((window_x + ($1 + $3) / 2)) $((window_y + ($2 + $4) / 2)) click 1
  xdotool mousemove --sync "$window_x" "$window_y"  # away, so nothing shows hovered
}
has_line() { grep -qF "$2" "$work/launcher-$1.log"; }
requested() { grep -qF "$1" "$work/backend.log"; }

gold='255 215 100' green='90 220 110' selected='70 60 30' widget='30 34 46' red='255 110 100'
bar='230 179 0' play_gold='212 168 66' play_gold_hovered='228 186 84'
# The sign-in screen: its gold title, and no title bar with an account's access.
shows_sign_in() { screenshot "$shot" && has_color "$gold" && ! has_color "$green" 0 0 860 44; }
# The signed-in window: the title bar with the gold title and the green access label, the news
# titles in gold in the left column, and a world line selected in the right one.
shows_signed_in() {
  screenshot "$shot" && has_color "$gold" 0 0 300 44 && has_color "$green" 430 0 430 44 \
    && has_color "$gold" 0 80 420 300 && has_color "$selected" 430 80 430 300
}
# INSTALL: the big button at the left end of the bottom row.
install_button() { box_of "$widget" 0 400 200 160; }
shows_install() { screenshot "$shot" && [ -n "$(install_button)" ]; }
shows_progress() { screenshot "$shot" && has_color "$bar" 0 400 860 160; }
# A failed run: the red failure text beside RETRY, on more than one line, all of it left of the
# folder buttons (the buttons at the right end of the bottom row).
shows_failure() {
  screenshot "$shot" || return 1
  failure=$(box_of "$red" 0 450 860 110)
  buttons=$(box_of "$widget" 430 450 430 110)
  [ -n "$failure" ] && [ -n "$buttons" ] || return 1
  # shellcheck disable=SC2086
  set -- $failure $buttons
  [ "$3" -lt "$5" ] && [ $(($4 - $2)) -gt 20 ]
}
shows_play() {
  screenshot "$shot" && { has_color "$play_gold" 0 400 200 160 || has_color "$play_gold_hovered" 0 400 200 160; }
}

# 1. Nobody signed in yet: the sign-in screen.
start_launcher first
wait_for "the sign-in screen" shows_sign_in
cp "$shot" "$E2E_SHOTS/e2e-sign-in.png"
stop_launcher

# 2. Sign-in from the environment, then the window as a player uses it: INSTALL, the download's
# progress, PLAY.
start_launcher window DORVA_LAUNCHER_AUTOLOGIN=tester/s3cret/pw
wait_for "the signed-in window with news and worlds" shows_signed_in
wait_for "the INSTALL button" shows_install
cp "$shot" "$E2E_SHOTS/e2e-signed-in.png"
left_button=$(install_button)  # PLAY comes in its place
click_box "$left_button"
wait_for "the download's progress bar" shows_progress
cp "$shot" "$E2E_SHOTS/e2e-downloading.png"
kill -USR1 "$E2E_BACKEND_PID"  # the held downloads go on
wait_for "PLAY" shows_play
cp "$shot" "$E2E_SHOTS/e2e-up-to-date.png"
for file in dorvantelm readme.txt data/world.pak data/part-1.dat data/part-5.dat; do
  cmp -s "$work/build/$file" "$install/$file" || fail "$file differs"
done
[ "$(stat -c %a "$install/dorvantelm")" = 755 ] || fail "dorvantelm is not mode 0755"
[ "$(cat "$install/version.txt")" = 1.2.3 ] || fail "version.txt does not name the build"
click_box "$left_button"
wait_for "the ticket request" requested 'POST /api/game/ticket 200'
wait_for "the game to start" test -f "$work/game-run.txt"
screenshot "$shot" && cp "$shot" "$E2E_SHOTS/e2e-play.png"
stop_launcher
# The game ran in the install folder with the ticket that the backend issued, and game.log
# holds what it wrote to both of its streams.
ticket=$(sed -n 's/^ticket //p' "$work/backend.log")
[ -n "$ticket" ] || fail "the backend issued no ticket: $(cat "$work/backend.log")"
expected=$(printf '%s\n' --server 127.0.0.1:7000 --ticket "$ticket" "$(cd "$install" && pwd -P)" \
  NO_COLOR=1)
[ "$(cat "$work/game-run.txt")" = "$expected" ] \
  || fail "the game was started otherwise: $(cat "$work/game-run.txt")"
expected=$(printf '%s\n' "Dorvantelm game: to standard output" "Dorvantelm game: to standard error")
[ "$(cat "$install/game.log")" = "$expected" ] || fail "game.log holds: $(cat "$install/game.log")"
[ ! -e "$install/game.log.1" ] || fail "a game.log.1 before any earlier game"
[ -z "$(grep '^\[smoke\]' "$work/launcher-window.log")" ] || fail "smoke lines without the smoke mode"
grep -qF '"account": "tester"' "$settings" || fail "the settings do not name the account"
grep -qF '"last_world": "eu-1"' "$settings" || fail "the settings do not name the world played"
token=$(secret-tool lookup service dorvantelm-launcher username tester) \
  || fail "no refresh token in the secret store"
[ -n "$token" ] || fail "an empty refresh token in the secret store"

# 3. A second start restores the remembered session; the smoke mode installs the file that went
# missing by itself.
rm "$install/readme.txt"
bytes=$(wc -c < "$work/build/readme.txt")
start_launcher restore DORVA_LAUNCHER_AUTOINSTALL=1
wait_for "the reinstalled build" has_line restore "[smoke] up to date: build 1.2.3"
stop_launcher
expected="[smoke] update available 1.2.3: 1 files, $bytes bytes — installing"
grep -qxF "$expected" "$work/launcher-restore.log" || fail "no line \"$expected\""
[ "$(grep -c '^\[smoke\]' "$work/launcher-restore.log")" -eq 2 ] || fail "unexpected smoke lines"
cmp -s "$work/build/readme.txt" "$install/readme.txt" || fail "readme.txt was not reinstalled"

# 4. A download cut off in the middle of its body, from a second backend: the run fails, and the
# failure's text beside RETRY wraps left of the folder buttons in a bottom panel grown to hold it.
backend=$E2E_BACKEND
trap stop_backend EXIT
rm "$install/data/world.pak"
start_backend "$work/backend-cut.log" --build "$work/build" --version 1.2.3 \
  --account tester:s3cret/pw --sample --cut /build/data/world.pak=100000
start_launcher cut DORVA_API_BASE="$base" DORVA_LAUNCHER_AUTOLOGIN=tester/s3cret/pw
wait_for "the UPDATE button" shows_install
click_box "$(install_button)"
wait_for "RETRY with the failure beside it" shows_failure
cp "$shot" "$E2E_SHOTS/e2e-download-failed.png"
stop_launcher
stop_backend
