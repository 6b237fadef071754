// The bottom panel of the signed-in window: the row of patch controls and the status line.
#pragma once

#include "patcher/patch_state.h"

namespace dorva {

class LauncherApp;

// On the left what fits `state` (the frame's copy of the patcher's state): a disabled "Checking
// files...", PLAY with the build, UPDATE or INSTALL with the size of the download, the progress
// bar, or RETRY with the failure. On the right "Repair files", "Re-check", "Change..." (the
// install folder; disabled while the patcher downloads) and the install folder. The texts on
// the left wrap before those buttons and the row grows to hold them; the install folder takes
// the room that remains, cut to its end or left out. Under the row the notice, when there is one.
// Clicks send their command to the patcher, start PLAY or change the folder at once.
void patch_controls(LauncherApp& app, const PatchState& state);

}  // namespace dorva
