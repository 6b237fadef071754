#include "main/install_folder.h"

#include <string>

#include "common/text.h"
#include "main/app.h"
#include "main/platform/folder_chooser.h"
#include "patcher/install_dir.h"

namespace dorva {

std::filesystem::path install_folder_in(std::filesystem::path chosen) {
  if (chosen.has_relative_path() && !chosen.has_filename())
    chosen = chosen.parent_path();  // "/games/" names "games"
  if (chosen.filename() == kProductFolder)
    return chosen;
  return chosen / kProductFolder;
}

void change_install_folder(LauncherApp& app) {
  auto chosen = app.folders->choose_folder();
  if (!chosen)
    return;
  // The settings file holds text. A folder whose name is not UTF-8 is stored with replacement
  // characters, and the patcher gets that same folder, so the installing, PLAY's build check and
  // every later start agree on one place.
  app.settings.install_dir = replace_invalid_utf8(install_folder_in(std::move(*chosen)).native());
  app.install_dir_shared->set(app.settings.install_dir);
  save_settings(app.settings);
  app.patch_tx.send(PatchCommand::Check);
}

}  // namespace dorva
