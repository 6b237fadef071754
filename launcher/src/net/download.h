// Streams one file from the backend to disk through a temporary beside its destination.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "net/temp_file.h"

namespace dorva {

class ApiClient;

// What a download run hands to `download_file` for one file.
struct DownloadProgress {
  // The run's byte counter: every chunk written adds its length.
  std::atomic<std::uint64_t>& done;
  // Called after every chunk written, with the counter's value after that chunk's addition.
  std::function<void(std::uint64_t done)> publish;
  // The temporaries of the run, so that two downloads in flight never share one.
  TempFileRegistry& temporaries;
};

// Why `download_file` left its destination as it was.
struct DownloadError {
  // The whole body arrived, but its SHA-256 is not the one expected; its temporary is deleted.
  bool failed_verification = false;
  // Otherwise: the request's error text, or the file system's or stream's own description.
  std::string text;
};

// GET {client.url(base) without trailing "/"}/{path with "\" as "/"}, anonymously, into
// `destination`. The body goes to a temporary in the destination's folder and is hashed on its
// way; only when its SHA-256 is `sha256` (64 lowercase hex digits, compared byte for byte) is the
// temporary renamed onto the destination; then the destination's other temporary name, which an
// earlier run cut short may have left, is removed unless the run holds it (see
// `TempFileRegistry::remove_other_temporary`). The destination is never touched otherwise. The
// agent percent-encodes what a URL may not hold, so a path may name any file ("Sound Effects/é").
std::expected<void, DownloadError> download_file(ApiClient& client, std::string_view base,
                                                 std::string_view path,
                                                 const std::filesystem::path& destination,
                                                 std::string_view sha256,
                                                 DownloadProgress& progress);

// The same download without progress or digest, for a single file outside a patch run, which the
// caller checks itself. Errors are the texts of `DownloadError::text`.
std::expected<void, std::string> download_file_quiet(ApiClient& client, std::string_view base,
                                                     std::string_view path,
                                                     const std::filesystem::path& destination);

}  // namespace dorva
