/*
 * Finds, reads and writes the launcher's settings file, and supplies the backend base address and
 * the launcher's version. Paths are worked out from environment variables at every call through
 * base_folder, so settings_path and default_settings follow changes to the environment. Reading
 * goes through the JsonRecord description, whose per-key defaults come from default_settings, and
 * load_settings falls back to the full defaults on any failure. Writing builds the JSON text by
 * hand in settings_json and hands it to replace_file, after following a linked settings file to
 * its target.
 */
#include "main/settings.h"

#include "common/file_io.h"
#include "common/text.h"
#include "main/environment.h"
#include "net/byte_source.h"
#include "net/json_record.h"
#include "net/json_value.h"

#ifndef DORVA_BUILTIN_API_BASE
#error "DORVA_BUILTIN_API_BASE must be defined by the build"
#endif

namespace dorva {
namespace {

namespace fs = std::filesystem;

// $primary, else $HOME/<fallback...>, else the working directory.
fs::path base_folder(const char* primary, std::initializer_list<const char*> below_home) {
  if (auto value = env_text(primary))
    return fs::path(*value);
  // Example: with XDG_CONFIG_HOME unset and HOME set to /home/p, {".config"} gives
  // /home/p/.config; the parts are joined in the order given.
  if (auto home = env_text("HOME")) {
    fs::path path(*home);
    for (const char* part : below_home)
      path /= part;
    return path;
  }
  // With neither variable set the path is relative, so it depends on the working directory at the
  // time of the call.
  return fs::path(".");
}

// The version is kept as it was released, with its line end.
constexpr std::string_view kLauncherVersionText = "0.5.687\n";

}  // namespace
}  // namespace dorva

// Every key may be left out; its default is worked out when the file is read.
template <>
struct dorva::JsonRecord<dorva::LauncherSettings> {
  static constexpr std::string_view name = "LauncherSettings";
  // Each entry names the JSON key, the member it fills and the value used when the key is absent;
  // install_dir's default comes from default_settings and so from the environment.
  static constexpr auto fields = std::tuple{
      json_field("install_dir", &LauncherSettings::install_dir,
                 [] { return default_settings().install_dir; }),
      json_field("remember", &LauncherSettings::remember, [] { return true; }),
      json_field("account", &LauncherSettings::account, [] { return std::string(); }),
      json_field("last_world", &LauncherSettings::last_world, [] { return std::string(); }),
  };
};

namespace dorva {

fs::path settings_path() {
  return base_folder("XDG_CONFIG_HOME", {".config"}) / "dorvantelm" / "launcher.json";
}

LauncherSettings default_settings() {
  const fs::path install =
      base_folder("XDG_DATA_HOME", {".local", "share"}) / "dorvantelm" / "game";
  return {.install_dir = install.string(), .remember = true, .account = {}, .last_world = {}};
}

std::expected<LauncherSettings, std::string> decode_settings(std::string_view json) {
  // The source holds its own copy of the text, so `json` need only live for the length of this
  // call.
  StringSource source{std::string(json)};
  return decode_json<LauncherSettings>(source);
}

LauncherSettings load_settings() {
  const auto bytes = read_whole_file(settings_path());
  if (!bytes)
    return default_settings();
  auto settings = decode_settings(*bytes);
  // A rejected file is replaced by the defaults as a whole; fields that did decode are not kept.
  return settings ? std::move(*settings) : default_settings();
}

std::string settings_json(const LauncherSettings& settings) {
  // Keys are written in the same order as the JsonRecord fields; append_json_string supplies the
  // quoting of each text value.
  std::string out = "{\n  \"install_dir\": ";
  append_json_string(out, settings.install_dir);
  out += ",\n  \"remember\": ";
  out += settings.remember ? "true" : "false";
  out += ",\n  \"account\": ";
  append_json_string(out, settings.account);
  out += ",\n  \"last_world\": ";
  append_json_string(out, settings.last_world);
  out += "\n}";
  return out;
}

void save_settings(const LauncherSettings& settings) {
  fs::path path = settings_path();
  std::error_code ignored;
  // A failure to create the folder is not reported here; it can only show up as replace_file
  // failing, whose result is dropped too.
  fs::create_directories(path.parent_path(), ignored);
  // A settings file kept elsewhere through a link is updated where it lies.
  if (fs::is_symlink(path, ignored)) {
    // canonical follows the whole chain of links; when it fails, the link's own path is written
    // instead.
    if (auto target = fs::canonical(path, ignored); !ignored)
      path = target;
  }
  (void)replace_file(path, settings_json(settings));
}

std::string api_base() {
  // The variable is taken as it stands; trimming and the scheme are added when ApiClient is
  // created from it.
  return env_text("DORVA_API_BASE").value_or(DORVA_BUILTIN_API_BASE);
}

std::string running_launcher_version() {
  // Trimming drops the stored line end, so the returned text carries no trailing newline.
  return std::string(trim_unicode_whitespace(kLauncherVersionText));
}

}  // namespace dorva
