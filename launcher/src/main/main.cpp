// dorvantelm-launcher: the launcher's one window.
#include <cstdio>
#include <memory>

#include "main/app.h"
#include "main/platform/folder_chooser.h"
#include "main/platform/secret_store.h"
#include "main/platform/url_opener.h"
#include "main/platform/window.h"

namespace dorva {

int launcher_main() {
  const WindowOptions options{.title = "Dorvantelm Launcher",
                              .width = 860,
                              .height = 560,
                              .min_width = 720,
                              .min_height = 480};
  // The returned closure captures the shared app, so the app lives as long as the window keeps
  // that closure.
  auto result = run_window(options, [] {
    std::shared_ptr<LauncherApp> app = LauncherApp::create(
        make_desktop_secret_store(), make_desktop_url_opener(), make_desktop_folder_chooser());
    return [app] { app->update(); };
  });
  // A window that could not run reports its error text and gives status 1; otherwise the launcher
  // ends with 0.
  if (!result) {
    std::fprintf(stderr, "Error: %s\n", result.error().c_str());
    return 1;
  }
  return 0;
}

}  // namespace dorva

int main() {
  return dorva::launcher_main();
}
