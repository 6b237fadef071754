/*
 * Finds the running launcher through /proc/self/exe and builds its self-update sibling paths by
 * replacing the file name's extension.
 */
#include "main/executable.h"

#include <system_error>

namespace dorva {

std::optional<std::filesystem::path> running_executable() {
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || exe.empty())
    return std::nullopt;
  return exe;
}

std::filesystem::path beside_executable(std::filesystem::path exe, std::string_view extension) {
  return exe.replace_extension(extension);
}

}  // namespace dorva
