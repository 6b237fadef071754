// PLAY: the selected world's build checked against the installed one, then the ticket request.
#pragma once

namespace dorva {

class LauncherApp;

// With no world selected, nothing. When the world names a build that version.txt of the install
// folder does not hold byte for byte (or there is none), sets the notice to say so and sends
// Check. Otherwise sets `launching`, records the world as `last_world`, saves the settings and
// starts the ticket job, whose event carries the answer.
void play(LauncherApp& app);

}  // namespace dorva
