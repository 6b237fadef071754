// The central panel of the signed-in window: the news on the left, the game worlds on the right.
#pragma once

namespace dorva {

class LauncherApp;

// Two columns of equal width, each a heading, a separator and a scroll area of its own. A click
// on a world's line selects it from the next frame on (for PLAY; the settings stay as they are);
// "Refresh" at the end of the worlds starts a lists job.
void news_and_worlds(LauncherApp& app);

}  // namespace dorva
