// SHA-256 of a file, in the text form the build list writes digests in.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace dorva {

// 64 lowercase hex digits of the file's SHA-256, streamed in blocks; none when the file cannot
// be opened or read to its end (a missing file, no permission, a folder).
std::optional<std::string> sha256_file(const std::filesystem::path& path);

}  // namespace dorva
