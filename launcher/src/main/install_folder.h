// Changing the install folder: the desktop's folder chooser, then the product folder inside the
// chosen one.
#pragma once

#include <filesystem>

namespace dorva {

class LauncherApp;

// The folder "Dorvantelm" is appended to a chosen folder, unless that folder's own name is exactly
// that (letter case counts).
inline constexpr char kProductFolder[] = "Dorvantelm";

// `chosen` itself when its last name is `kProductFolder`, else `chosen` / `kProductFolder` (the
// root gives "/Dorvantelm"). A "/" at the end of `chosen` is not a name of its own.
std::filesystem::path install_folder_in(std::filesystem::path chosen);

// Shows the folder chooser and waits for it. A cancel or a failed chooser changes nothing;
// otherwise the install folder becomes `install_folder_in` the chosen one, for the settings (saved
// at once) and for the patcher's next run, and the patcher gets Check.
void change_install_folder(LauncherApp& app);

}  // namespace dorva
