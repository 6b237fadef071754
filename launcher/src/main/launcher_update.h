// The launcher keeping itself current: the check for another launcher in the build list, and the
// self-update that swaps the running executable for it and restarts.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "common/channel.h"
#include "main/events.h"

namespace dorva {

class ApiClient;

// Fetches the build list and sends `LauncherUpdateAvailable` with its launcher version and
// digest when both are there and the version is not, byte for byte, the running one (an older
// or an empty version is offered too). Sends nothing otherwise, nor when the request fails.
void launcher_update_check_job(std::shared_ptr<ApiClient> api, Sender<AppEvent> events);

// How the swap below moves a file from `from` to `to` in one step, replacing a file there; the
// error is the system's. Tests hand in one that refuses a move.
using MoveFile = std::function<std::error_code(const std::filesystem::path& from,
                                               const std::filesystem::path& to)>;

// The swap's own move: a rename.
std::error_code rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Replaces the launcher at `exe` with the one the backend serves and starts it:
// "DorvantelmLauncher-linux" below "/files" is downloaded to `exe` with the extension "new",
// checked against `sha256` (64 lowercase hex digits), made 0755, and swapped in, `exe` moving
// aside to the extension "old" (whose earlier file is deleted first). Then `exe` is started with
// no arguments, the launcher's environment, working directory and standard streams.
// Errors, each leaving the files as the step before left them:
// "download failed: {reason}", "downloaded launcher failed its hash check" ("new" deleted),
// "cannot step aside: {reason}", "cannot install new launcher: {reason}" (the old executable moved
// back, if it can be), "new launcher v{version} failed to start: {reason}" (the new one stays in
// place). The two moves of the swap, and the one back, go through `move`.
std::expected<void, std::string> replace_launcher(ApiClient& api, const std::filesystem::path& exe,
                                                  std::string_view sha256, std::string_view version,
                                                  const MoveFile& move = rename_file);

// `replace_launcher` for the running executable; once the new launcher runs, this process ends
// at once with status 0. Otherwise sends `SelfUpdateFailed` with the error, or with "cannot
// locate the running launcher" when the system does not say where it is.
void self_update_job(std::string sha256, std::string version, std::shared_ptr<ApiClient> api,
                     Sender<AppEvent> events);

}  // namespace dorva
