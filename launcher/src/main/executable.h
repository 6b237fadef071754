// The running launcher's own executable and the files a self-update puts beside it.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace dorva {

// The path of the running executable; none when the system does not tell.
std::optional<std::filesystem::path> running_executable();

// `exe` with the extension of its file name replaced by `extension` ("old", "new"); a name
// without one, or whose only "." leads it, gets it added.
std::filesystem::path beside_executable(std::filesystem::path exe, std::string_view extension);

}  // namespace dorva
