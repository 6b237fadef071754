// Application start-up, in order: style, settings, backend client, channel, install folder,
// patcher, the application object, the leftover of a self-update, the launcher-update check and
// the sign-in from the environment or the session restore.
#include <imgui.h>

#include <filesystem>
#include <system_error>

#include "main/app.h"
#include "main/executable.h"
#include "main/jobs.h"
#include "main/launcher_update.h"
#include "main/settings.h"
#include "main/sign_in.h"
#include "main/style.h"
#include "net/api_client.h"
#include "patcher/install_dir.h"
#include "patcher/patcher.h"

namespace dorva {
namespace {

// A self-update leaves the replaced executable beside the new one, under the extension "old".
void remove_replaced_executable() {
  if (auto exe = running_executable()) {
    std::error_code ignored;
    std::filesystem::remove(beside_executable(std::move(*exe), "old"), ignored);
  }
}

}  // namespace

std::unique_ptr<LauncherApp> LauncherApp::create(std::shared_ptr<SecretStore> secrets,
                                                 std::shared_ptr<UrlOpener> urls,
                                                 std::shared_ptr<FolderChooser> folders) {
  ImGui::GetStyle() = launcher_style(ImGui::GetStyle());

  LauncherSettings settings = load_settings();
  auto api = ApiClient::create(api_base());
  auto install_dir = std::make_shared<SharedInstallDir>(settings.install_dir);
  auto [patch_state, patch_tx] = spawn_patcher(api, install_dir);

  auto app = std::make_unique<LauncherApp>(std::move(settings),
                                           AppParts{.api = std::move(api),
                                                    .patch_state = std::move(patch_state),
                                                    .patch_tx = std::move(patch_tx),
                                                    .install_dir_shared = std::move(install_dir),
                                                    .secrets = std::move(secrets),
                                                    .urls = std::move(urls),
                                                    .folders = std::move(folders)});

  remove_replaced_executable();

  // The launcher-update check runs once per start, beside whatever the sign-in does.
  spawn_job(launcher_update_check_job, app->api, app->events_tx);

  sign_in_at_start(*app);
  return app;
}

}  // namespace dorva
