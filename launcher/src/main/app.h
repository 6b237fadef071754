// The application object: the whole state of the window, owned by the user-interface thread.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/channel.h"
#include "main/events.h"
#include "main/settings.h"
#include "net/records.h"
#include "patcher/patch_state.h"

namespace dorva {

class ApiClient;
class FolderChooser;
class SharedInstallDir;
class SecretStore;
class UrlOpener;

// The secret-store entry of a remembered session: this service, the account name as user name.
inline constexpr std::string_view kSecretServiceName = "dorvantelm-launcher";

struct LauncherUpdateOffer {
  std::string version;
  std::string sha256;
};

// What the application works with besides its own state: the backend client, the patcher's ends,
// and the desktop's services. Tests hand in their own.
struct AppParts {
  std::shared_ptr<ApiClient> api;
  PatchStateHandle patch_state;
  Sender<PatchCommand> patch_tx;
  std::shared_ptr<SharedInstallDir> install_dir_shared;
  std::shared_ptr<SecretStore> secrets;
  std::shared_ptr<UrlOpener> urls;
  std::shared_ptr<FolderChooser> folders;
};

class LauncherApp {
 public:
  // The application as it stands before the first frame, with a fresh event channel. It starts
  // nothing; `create` is the full start-up.
  LauncherApp(LauncherSettings settings, AppParts parts);

  // Start-up with the toolkit ready: style, settings file, backend client, patcher, the leftover of
  // a self-update, then the sign-in from the environment or the session restore.
  static std::unique_ptr<LauncherApp> create(std::shared_ptr<SecretStore> secrets,
                                             std::shared_ptr<UrlOpener> urls,
                                             std::shared_ptr<FolderChooser> folders);

  // One frame: apply the waiting events, the smoke-test step, then the panels.
  void update();

  // Applies one job result to the state.
  void apply(AppEvent event);

  // Prints the patch state and starts the install by itself when DORVA_LAUNCHER_AUTOINSTALL is "1".
  void smoke_test_step();

  // The job starters of the screens.
  void refresh_lists();

  Receiver<AppEvent> events_rx;
  Sender<AppEvent> events_tx;
  Sender<PatchCommand> patch_tx;
  LauncherSettings settings;
  std::string account_input;
  std::string password_input;
  std::string sign_in_error;
  std::vector<WorldInfo> worlds;  // sorted by name
  std::vector<NewsPost> news;
  std::string notice;
  std::string self_update_error;
  std::optional<Profile> profile;
  std::optional<LauncherUpdateOffer> launcher_update;
  std::shared_ptr<ApiClient> api;
  PatchStateHandle patch_state;
  std::shared_ptr<SharedInstallDir> install_dir_shared;
  std::size_t selected_world = 0;  // past the end of `worlds` means none
  bool signed_in = false;
  bool signing_in = false;
  bool launching = false;
  bool self_updating = false;

  std::shared_ptr<SecretStore> secrets;
  std::shared_ptr<UrlOpener> urls;
  std::shared_ptr<FolderChooser> folders;

 private:
  LauncherApp(LauncherSettings settings, AppParts parts,
              std::pair<Sender<AppEvent>, Receiver<AppEvent>> channel);
};

}  // namespace dorva
