#include "patcher/version_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/text.h"

namespace dorva {
namespace {

constexpr const char* kVersionFile = "version.txt";

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  std::string text;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0)
      break;
    if (n < 0) {
      if (errno == EINTR)
        continue;
      ::close(fd);
      return std::nullopt;
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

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
  const auto path = install_dir / kVersionFile;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0)
    return;
  while (!version.empty()) {
    const ssize_t n = ::write(fd, version.data(), version.size());
    if (n < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    version.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
}

}  // namespace dorva
