/*
 * Starts a launch of the selected world, or refuses with a notice and an update check when the
 * installed build differs from the one the world requires.
 */
#include "main/play.h"

#include "main/app.h"
#include "main/jobs.h"
#include "patcher/version_file.h"

namespace dorva {

void play(LauncherApp& app) {
  // An index past the list, and any index when the list is empty, means no world is selected.
  if (app.selected_world >= app.worlds.size())
    return;
  const WorldInfo& world = app.worlds[app.selected_world];
  // A world that names no build takes any, even none at all.
  if (!world.required_version.empty()) {
    const auto installed = installed_version(app.settings.install_dir);
    // No installed version at all compares unequal to any named build, so it also lands here.
    if (installed != world.required_version) {
      app.notice = "This world requires build " + world.required_version + "; you have " +
                   installed.value_or("none") + ". Press Update first.";
      app.patch_tx.send(PatchCommand::Check);
      return;
    }
  }
  // The settings are saved before the ticket job starts, so the chosen world is kept whatever the
  // job answers.
  app.launching = true;
  app.settings.last_world = world.id;
  save_settings(app.settings);
  spawn_job(ticket_job, world.id, app.api, app.events_tx);
}

}  // namespace dorva
