// The row at the top of the window that offers another launcher version.
#pragma once

#include <string>

namespace dorva {

class LauncherApp;

// "Launcher update available (v{version})" in gold, then the "Update & restart" button, or a
// spinner and "updating..." while the self-update runs, then the error of the last attempt in
// red, wrapped at the window's right edge. The button starts the self-update with the offer held
// in `app.launcher_update`.
void launcher_update_row(LauncherApp& app, const std::string& version);

}  // namespace dorva
