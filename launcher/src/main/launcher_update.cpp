/*
 * Lets the launcher update itself. The check job compares the build list's launcher version with
 * the running one and offers an update. The update job finds the running executable and has
 * replace_launcher download, verify, swap and start the new launcher, then ends this process.
 * Every failure goes back as SelfUpdateFailed text built from the messages below. After the swap,
 * the previous executable stays beside the new one under the extension "old".
 */
#include "main/launcher_update.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "main/executable.h"
#include "main/platform/process.h"
#include "main/settings.h"
#include "net/api_client.h"
#include "net/download.h"
#include "patcher/digest.h"

namespace dorva {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFilesBase = "/files";
constexpr std::string_view kLauncherFile = "DorvantelmLauncher-linux";

constexpr std::string_view kNotLocated = "cannot locate the running launcher";
constexpr std::string_view kDownloadFailed = "download failed: ";
constexpr std::string_view kHashMismatch = "downloaded launcher failed its hash check";
constexpr std::string_view kCannotStepAside = "cannot step aside: ";
constexpr std::string_view kCannotInstall = "cannot install new launcher: ";

std::string failed_to_start(std::string_view version, std::string_view reason) {
  return "new launcher v" + std::string(version) + " failed to start: " + std::string(reason);
}

// Joins a fixed message to the system's reason. With no reason, as for the hash check, the message
// stands alone.
std::unexpected<std::string> failure(std::string_view text, std::string_view reason = {}) {
  return std::unexpected(std::string(text) + std::string(reason));
}

}  // namespace

void launcher_update_check_job(std::shared_ptr<ApiClient> api, Sender<AppEvent> events) {
  auto manifest = api->manifest();
  // An update is offered only when the build list names both a version and a digest, since the
  // digest is what the download is later checked against.
  if (!manifest || !manifest->launcher_version || !manifest->launcher_sha256)
    return;
  if (*manifest->launcher_version == running_launcher_version())
    return;
  events.send(AppEvent{AppEvent::LauncherUpdateAvailable{std::move(*manifest->launcher_version),
                                                         std::move(*manifest->launcher_sha256)}});
}

std::error_code rename_file(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::rename(from, to, error);
  return error;
}

std::expected<void, std::string> replace_launcher(ApiClient& api, const fs::path& exe,
                                                  std::string_view sha256, std::string_view version,
                                                  const MoveFile& move) {
  const fs::path new_exe = beside_executable(exe, "new");
  const fs::path old_exe = beside_executable(exe, "old");

  if (auto downloaded = download_file_quiet(api, kFilesBase, kLauncherFile, new_exe); !downloaded)
    return failure(kDownloadFailed, downloaded.error());

  std::error_code ignored;
  if (sha256_file(new_exe) != sha256) {
    fs::remove(new_exe, ignored);
    return failure(kHashMismatch);
  }
  fs::permissions(new_exe, fs::perms(0755), ignored);
  // A failure to remove is ignored, because the move aside replaces a file that is still there.
  fs::remove(old_exe, ignored);

  // The running executable moves aside before the new file takes its name. If the second move
  // fails, the first can then be undone.
  if (const std::error_code error = move(exe, old_exe))
    return failure(kCannotStepAside, error.message());
  if (const std::error_code error = move(new_exe, exe)) {
    move(old_exe, exe);  // back in place; should that fail too, the first failure is the one told
    return failure(kCannotInstall, error.message());
  }

  if (auto started = start_detached({.program = exe}); !started)
    return std::unexpected(failed_to_start(version, started.error()));
  return {};
}

void self_update_job(std::string sha256, std::string version, std::shared_ptr<ApiClient> api,
                     Sender<AppEvent> events) {
  auto exe = running_executable();
  if (!exe) {
    events.send(AppEvent{AppEvent::SelfUpdateFailed{std::string(kNotLocated)}});
    return;
  }
  if (auto replaced = replace_launcher(*api, *exe, sha256, version); !replaced) {
    events.send(AppEvent{AppEvent::SelfUpdateFailed{std::move(replaced.error())}});
    return;
  }
  // The new launcher runs: this one ends now, every thread with it, the window unclosed.
  std::fflush(nullptr);
  // _Exit runs no destructors or atexit handlers, so detached job threads and the window are not
  // torn down; the flush above is the only cleanup.
  std::_Exit(0);
}

}  // namespace dorva
