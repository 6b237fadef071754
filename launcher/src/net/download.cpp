#include "net/download.h"

#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <span>
#include <system_error>
#include <utility>

#include "common/file_io.h"
#include "common/text.h"
#include "net/api_client.h"
#include "net/http.h"
#include "net/sha256.h"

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

  // After the rename: the destination's other temporary name is not left lying about.
  void remove_other(const std::filesystem::path& destination) const {
    if (registry_)
      registry_->remove_other_temporary(destination, path_);
  }

 private:
  TempFileRegistry* registry_;
  std::filesystem::path path_;
};

// The steps both downloads share; `on_chunk` sees the length of every chunk written. With an
// `expected` digest the body is hashed as it is written and replaces the destination only when
// the digests match.
template <class OnChunk>
std::expected<void, DownloadError> fetch_to_file(ApiClient& client, std::string_view base,
                                                 std::string_view path,
                                                 const std::filesystem::path& destination,
                                                 std::optional<std::string_view> expected,
                                                 TempFileRegistry* temporaries, OnChunk on_chunk) {
  const auto failed = [](std::string text) {
    return std::unexpected(DownloadError{.failed_verification = false, .text = std::move(text)});
  };

  HttpRequest request;
  request.url = download_url(client, base, path);
  auto answer = client.agent().send(request);
  if (!answer)
    return failed(describe_http_error(answer.error()));

  // A failure here shows up as the open's own error just below.
  std::error_code ignored;
  std::filesystem::create_directories(destination.parent_path(), ignored);

  const TemporaryClaim temporary(temporaries, destination);
  auto file = create_for_writing(temporary.path());
  if (!file)
    return failed(std::move(file.error()));

  Sha256 hasher;
  const auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
  for (;;) {
    const auto read = answer->body->read(std::span<char>(buffer.get(), kChunk));
    if (!read)
      return failed(read.error().description);
    if (*read == 0)
      break;
    const std::string_view chunk(buffer.get(), *read);
    if (auto written = write_all(file->get(), chunk); !written)
      return failed(std::move(written.error()));
    if (expected)
      hasher.update(chunk);
    on_chunk(*read);
  }

  if (auto closed = file->close(); !closed)
    return failed(std::move(closed.error()));
  // A body the build list does not vouch for never replaces what is installed.
  if (expected && hasher.hex_digest() != *expected) {
    ::unlink(temporary.path().c_str());
    return std::unexpected(DownloadError{.failed_verification = true, .text = {}});
  }
  // Not flushed to disk first: the next check hashes every file, so one cut short by a crash is
  // found and fetched again, and an install does not wait for the disk once per file.
  if (::rename(temporary.path().c_str(), destination.c_str()) != 0)
    return failed(os_error(errno));
  temporary.remove_other(destination);
  return {};
}

}  // namespace

std::expected<void, DownloadError> download_file(ApiClient& client, std::string_view base,
                                                 std::string_view path,
                                                 const std::filesystem::path& destination,
                                                 std::string_view sha256,
                                                 DownloadProgress& progress) {
  return fetch_to_file(client, base, path, destination, sha256, &progress.temporaries,
                       [&](std::size_t length) {
                         const std::uint64_t done =
                             progress.done.fetch_add(length, std::memory_order_relaxed) + length;
                         progress.publish(done);
                       });
}

std::expected<void, std::string> download_file_quiet(ApiClient& client, std::string_view base,
                                                     std::string_view path,
                                                     const std::filesystem::path& destination) {
  auto result =
      fetch_to_file(client, base, path, destination, std::nullopt, nullptr, [](std::size_t) {});
  if (!result)
    return std::unexpected(std::move(result.error().text));
  return {};
}

}  // namespace dorva
