// A LauncherApp on real parts where they are cheap (the channel, the patch state, the settings
// file in a temporary folder, a backend client) and recording doubles for the desktop.
#pragma once

#include <imgui.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/channel.h"
#include "main/app.h"
#include "main/doubles.h"
#include "main/scoped_env.h"
#include "main/screens/sign_in.h"
#include "net/api_client.h"
#include "patcher/install_dir.h"
#include "support/temp_dir.h"

namespace dorva::testing {

// Nothing listens there: requests fail at once.
inline constexpr const char* unreachable_base = "http://127.0.0.1:9";

class AppFixture {
 public:
  AppFixture()
      : env_{{"XDG_CONFIG_HOME", (dir / "config").string()},
             {"XDG_DATA_HOME", (dir / "data").string()},
             {"DORVA_LAUNCHER_AUTOINSTALL", std::nullopt},
             {"DORVA_LAUNCHER_AUTOLOGIN", std::nullopt},
             {"DORVA_API_BASE", std::nullopt}} {}

  LauncherApp& make_app(std::string base = unreachable_base,
                        std::optional<LauncherSettings> settings = std::nullopt) {
    auto [tx, rx] = make_channel<PatchCommand>();
    patch_rx.emplace(std::move(rx));
    LauncherSettings initial = settings.value_or(default_settings());
    auto install_dir = std::make_shared<SharedInstallDir>(initial.install_dir);
    app = std::make_unique<LauncherApp>(std::move(initial),
                                        AppParts{.api = ApiClient::create(std::move(base)),
                                                 .patch_state = patch_state,
                                                 .patch_tx = std::move(tx),
                                                 .install_dir_shared = std::move(install_dir),
                                                 .secrets = secrets,
                                                 .urls = urls,
                                                 .folders = folders});
    return *app;
  }

  // The commands the patcher would have received so far.
  std::vector<PatchCommand> commands() {
    std::vector<PatchCommand> seen;
    while (auto command = patch_rx->try_recv())
      seen.push_back(*command);
    return seen;
  }

  // The sign-in screen alone in a window of the launcher's size, as one frame draws it.
  void draw_sign_in_window() {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({860, 560});
    ImGui::Begin("sign_in", nullptr, ImGuiWindowFlags_NoDecoration);
    sign_in_screen(*app);
    ImGui::End();
  }

  // The next event the jobs send; nothing once `limit` has passed, which only bounds a hang.
  std::optional<AppEvent> next_event(std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (auto event = app->events_rx.try_recv())
        return event;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
  }

  TempDir dir;
  std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
  std::shared_ptr<RecordingUrlOpener> urls = std::make_shared<RecordingUrlOpener>();
  std::shared_ptr<ScriptedFolderChooser> folders = std::make_shared<ScriptedFolderChooser>();
  PatchStateHandle patch_state = std::make_shared<SharedPatchState>();
  std::optional<Receiver<PatchCommand>> patch_rx;
  std::unique_ptr<LauncherApp> app;

 private:
  ScopedEnv env_;
};

}  // namespace dorva::testing
