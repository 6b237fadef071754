// "version.txt" in the install folder: the build the folder was last brought in line with.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dorva {

// The recorded build, trimmed of Unicode white space; none when the file is missing, unreadable,
// not UTF-8, or holds only white space.
std::optional<std::string> installed_version(const std::filesystem::path& install_dir);

// Writes `version` exactly, with nothing added, through a temporary renamed onto the file: a
// reader finds the old record or the new one, never an empty or cut one. Errors are ignored.
void write_installed_version(const std::filesystem::path& install_dir, std::string_view version);

}  // namespace dorva
