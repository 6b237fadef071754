#include "main/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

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
  if (auto home = env_text("HOME")) {
    fs::path path(*home);
    for (const char* part : below_home)
      path /= part;
    return path;
  }
  return fs::path(".");
}

// The version is kept as it was released, with its line end.
constexpr std::string_view launcher_version_text = "0.5.687\n";

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The file's bytes; none when it cannot be read (missing, no permission, a folder...).
std::optional<std::string> read_whole_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0)
      break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

// Writes `text` to a temporary in `target`'s folder and renames it onto `target`. A reader sees
// the old file or the new one, never a part of either.
bool replace_file(const fs::path& target, std::string_view text) {
  const fs::path temp = fs::path(target).concat(".tmp-" + std::to_string(::getpid()));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0)
    return false;
  // A file the player restricted keeps its permissions.
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    ::fchmod(fd, old.st_mode & 07777);
  }
  bool ok = write_all(fd, text) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok)
    ::unlink(temp.c_str());
  return ok;
}

}  // namespace
}  // namespace dorva

// Every key may be left out; its default is worked out when the file is read.
template <>
struct dorva::JsonRecord<dorva::LauncherSettings> {
  static constexpr std::string_view name = "LauncherSettings";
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
  StringSource source{std::string(json)};
  return decode_json<LauncherSettings>(source);
}

LauncherSettings load_settings() {
  auto bytes = read_whole_file(settings_path());
  if (!bytes)
    return default_settings();
  auto settings = decode_settings(*bytes);
  return settings ? std::move(*settings) : default_settings();
}

std::string settings_json(const LauncherSettings& settings) {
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
  fs::create_directories(path.parent_path(), ignored);
  // A settings file kept elsewhere through a link is updated where it lies.
  if (fs::is_symlink(path, ignored)) {
    if (auto target = fs::canonical(path, ignored); !ignored)
      path = target;
  }
  replace_file(path, settings_json(settings));
}

std::string api_base() {
  return env_text("DORVA_API_BASE").value_or(DORVA_BUILTIN_API_BASE);
}

std::string running_launcher_version() {
  return std::string(trim_unicode_whitespace(launcher_version_text));
}

}  // namespace dorva
