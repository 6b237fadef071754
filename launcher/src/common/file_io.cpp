#include "common/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <utility>

namespace dorva {
namespace {

namespace fs = std::filesystem;

std::unexpected<std::string> os_error(int error = errno) {
  return std::unexpected(std::system_category().message(error));
}

std::expected<OwnedFd, std::string> open_fd(const fs::path& path, int flags, mode_t mode = 0) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  if (fd < 0)
    return os_error();
  return OwnedFd(fd);
}

// A folder's entries reach the disk only when the folder itself is flushed. The rename is done
// by then, so a file system that cannot flush a folder changes nothing for the caller.
void sync_folder(const fs::path& file) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (auto dir = open_fd(folder, O_RDONLY | O_DIRECTORY))
    ::fsync(dir->get());
}

// A temporary beside `target` that no other writer uses: "{name}.tmp-{pid}-{n}", created
// exclusively, so two threads or a leftover of an earlier process never share one.
std::expected<std::pair<OwnedFd, fs::path>, std::string> create_temporary(const fs::path& target) {
  static std::atomic<unsigned> counter = 0;
  for (;;) {
    fs::path temporary = target;
    temporary += ".tmp-";
    temporary += std::to_string(::getpid());
    temporary += "-";
    temporary += std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0)
      return std::pair{OwnedFd(fd), std::move(temporary)};
    if (errno != EEXIST)
      return os_error();
  }
}

}  // namespace

OwnedFd::~OwnedFd() {
  if (fd_ >= 0)
    ::close(fd_);
}

OwnedFd::OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

std::expected<void, std::string> OwnedFd::close() {
  const int fd = std::exchange(fd_, -1);
  // Linux releases the descriptor even when close is interrupted; it must not be closed again.
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
    return os_error();
  return {};
}

std::expected<OwnedFd, std::string> open_for_reading(const fs::path& path) {
  return open_fd(path, O_RDONLY);
}

std::expected<OwnedFd, std::string> create_for_writing(const fs::path& path, mode_t mode) {
  return open_fd(path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

std::expected<std::string, std::string> read_whole_file(const fs::path& path) {
  auto file = open_for_reading(path);
  if (!file)
    return std::unexpected(std::move(file.error()));
  std::string bytes;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(file->get(), buffer, sizeof buffer);
    if (got == 0)
      return bytes;
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return os_error();  // a folder gives EISDIR here
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return os_error();
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::expected<void, std::string> commit_file(OwnedFd file, const fs::path& temporary,
                                             const fs::path& target) {
  auto committed = [&]() -> std::expected<void, std::string> {
    if (::fsync(file.get()) != 0)
      return os_error();
    if (auto closed = file.close(); !closed)
      return closed;
    if (::rename(temporary.c_str(), target.c_str()) != 0)
      return os_error();
    return {};
  }();
  if (!committed) {
    file = OwnedFd();
    ::unlink(temporary.c_str());
    return committed;
  }
  sync_folder(target);
  return {};
}

std::expected<void, std::string> replace_file(const fs::path& target, std::string_view contents) {
  auto created = create_temporary(target);
  if (!created)
    return std::unexpected(std::move(created.error()));
  auto& [file, temporary] = *created;

  // A file the player restricted keeps its permissions.
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
    ::fchmod(file.get(), old.st_mode & 07777);

  if (auto written = write_all(file.get(), contents); !written) {
    file = OwnedFd();
    ::unlink(temporary.c_str());
    return written;
  }
  return commit_file(std::move(file), temporary, target);
}

}  // namespace dorva
