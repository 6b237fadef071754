#include "net/download.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <span>
#include <system_error>
#include <utility>

#include "common/text.h"
#include "net/api_client.h"
#include "net/http.h"

namespace dorva {
namespace {

constexpr std::size_t kChunk = 65536;

std::string os_error(int error) {
  return std::system_category().message(error);
}

std::string download_url(ApiClient& client, std::string_view base, std::string_view path) {
  std::string url(without_trailing_slashes(client.url(base)));
  url += '/';
  for (const char c : path)
    url += c == '\\' ? '/' : c;
  return url;
}

std::expected<void, std::string> write_all(int fd, std::span<const char> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return std::unexpected(os_error(errno));
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

// Holds a run's temporary name for as long as the download uses it.
class TemporaryClaim {
 public:
  TemporaryClaim(TempFileRegistry* registry, const std::filesystem::path& destination)
      : registry_(registry),
        path_(registry ? registry->claim(destination) : lone_temporary_path(destination)) {}
  ~TemporaryClaim() {
    if (registry_)
      registry_->release(path_);
  }
  TemporaryClaim(const TemporaryClaim&) = delete;
  TemporaryClaim& operator=(const TemporaryClaim&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  TempFileRegistry* registry_;
  std::filesystem::path path_;
};

class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  int fd() const { return fd_; }
  // Closes now, reporting what the kernel says about the data written.
  std::expected<void, std::string> close() {
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 && errno != EINTR)
      return std::unexpected(os_error(errno));
    return {};
  }

 private:
  int fd_;
};

// The steps both downloads share; `on_chunk` sees the length of every chunk written.
template <class OnChunk>
std::expected<void, std::string> fetch_to_file(ApiClient& client, std::string_view base,
                                               std::string_view path,
                                               const std::filesystem::path& destination,
                                               TempFileRegistry* temporaries, OnChunk on_chunk) {
  HttpRequest request;
  request.url = download_url(client, base, path);
  auto answer = client.agent().send(request);
  if (!answer)
    return std::unexpected(describe_http_error(answer.error()));

  // A failure here shows up as the open's own error just below.
  std::error_code ignored;
  std::filesystem::create_directories(destination.parent_path(), ignored);

  const TemporaryClaim temporary(temporaries, destination);
  OpenFile file(::open(temporary.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.fd() < 0)
    return std::unexpected(os_error(errno));

  const auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
  for (;;) {
    const auto read = answer->body->read(std::span<char>(buffer.get(), kChunk));
    if (!read)
      return std::unexpected(read.error().description);
    if (*read == 0)
      break;
    if (auto written = write_all(file.fd(), std::span<const char>(buffer.get(), *read)); !written)
      return written;
    on_chunk(*read);
  }

  if (auto closed = file.close(); !closed)
    return closed;
  if (::rename(temporary.path().c_str(), destination.c_str()) != 0)
    return std::unexpected(os_error(errno));
  return {};
}

}  // namespace

std::expected<void, std::string> download_file(ApiClient& client, std::string_view base,
                                               std::string_view path,
                                               const std::filesystem::path& destination,
                                               DownloadProgress& progress) {
  return fetch_to_file(client, base, path, destination, &progress.temporaries,
                       [&](std::size_t length) {
                         const std::uint64_t done =
                             progress.done.fetch_add(length, std::memory_order_relaxed) + length;
                         progress.publish(done);
                       });
}

std::expected<void, std::string> download_file_quiet(ApiClient& client, std::string_view base,
                                                     std::string_view path,
                                                     const std::filesystem::path& destination) {
  return fetch_to_file(client, base, path, destination, nullptr, [](std::size_t) {});
}

}  // namespace dorva
