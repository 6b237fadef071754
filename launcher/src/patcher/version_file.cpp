#include "patcher/version_file.h"

#include "common/file_io.h"
#include "common/text.h"

namespace dorva {
namespace {

constexpr const char* kVersionFile = "version.txt";

}  // namespace

std::optional<std::string> installed_version(const std::filesystem::path& install_dir) {
  const auto text = read_whole_file(install_dir / kVersionFile);
  if (!text || !is_valid_utf8(*text))
    return std::nullopt;
  const std::string_view trimmed = trim_unicode_whitespace(*text);
  if (trimmed.empty())
    return std::nullopt;
  return std::string(trimmed);
}

void write_installed_version(const std::filesystem::path& install_dir, std::string_view version) {
  // Replaced whole, so a crash or a full disk never leaves an installed game without its record.
  (void)replace_file(install_dir / kVersionFile, version);
}

}  // namespace dorva
