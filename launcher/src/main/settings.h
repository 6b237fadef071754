// The settings file "launcher.json", the backend's base address and the launcher's own version.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace dorva {

struct LauncherSettings {
  std::string install_dir;  // the folder that holds the game files
  bool remember = true;     // keep the session of a sign-in in the secret store
  std::string account;      // account name of the last successful sign-in
  std::string last_world;   // id of the world of the last PLAY
  bool operator==(const LauncherSettings&) const = default;
};

// "$XDG_CONFIG_HOME/dorvantelm/launcher.json", else "$HOME/.config/...", else "./dorvantelm/...".
// Worked out from the environment at every call.
std::filesystem::path settings_path();

// The defaults: the install folder under "$XDG_DATA_HOME" (else "$HOME/.local/share", else "."),
// remember on, no account, no world. Reads the environment at every call.
LauncherSettings default_settings();

// The settings file's text decoded as an object or an array; missing keys take their defaults.
// Any fault rejects the whole text.
std::expected<LauncherSettings, std::string> decode_settings(std::string_view json);

// The settings at start: the file's, or the defaults when it is missing, unreadable or rejected.
LauncherSettings load_settings();

// The pretty-printed text of the file: two-space indent, no line end after the closing brace.
std::string settings_json(const LauncherSettings& settings);

// Writes the file whole: a temporary beside it, renamed into place, so a crash or a full disk
// never leaves it empty or cut. Creates its folder. Errors are ignored.
void save_settings(const LauncherSettings& settings);

// The backend's base address: $DORVA_API_BASE as it stands, or the one built in.
std::string api_base();

// The running launcher's version, "0.5.687".
std::string running_launcher_version();

}  // namespace dorva
