// Starting the game for a granted ticket, on the user-interface thread: the executable check,
// the rotation of the game's log, and the game started on its own in its install folder.
#pragma once

#include <string>

#include "main/events.h"

namespace dorva {

// Starts "dorvantelm" of `install_dir` with "--server" "{host}:{port}" "--ticket" {ticket}, the
// launcher's environment with NO_COLOR=1, the install folder as working directory and the
// launcher's standard input, and gives the notice that says how it went:
// - "Game is not installed yet - press Install." when the executable cannot be looked at; then
//   nothing else is touched;
// - "Game started. Good hunting." once it runs;
// - "Could not start the game: {reason}" with the system's reason; the logs stay rotated.
// Before the start "game.log.1" is deleted, "game.log" becomes "game.log.1" and a new, empty
// "game.log" takes the game's standard output and error; a rotation step that fails is skipped,
// and without a "game.log" the game writes to the launcher's own streams. The launcher keeps no
// handle to the game and never waits for it.
std::string start_game(const std::string& install_dir, const AppEvent::TicketGranted& ticket);

}  // namespace dorva
