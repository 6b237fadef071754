// The desktop's native folder chooser.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

namespace dorva {

class FolderChooser {
 public:
  virtual ~FolderChooser() = default;
  // Shows a folder chooser titled "Choose install folder", with no start folder and no parent
  // window, and blocks until it closes. The chosen folder; none when the player cancels or the
  // chooser fails.
  virtual std::optional<std::filesystem::path> choose_folder() = 0;
};

// The XDG desktop portal's file chooser over D-Bus; zenity when no portal answers on the session
// bus.
std::unique_ptr<FolderChooser> make_desktop_folder_chooser();

}  // namespace dorva
