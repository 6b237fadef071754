// Which build-list paths the patcher is willing to write below the install folder.
#pragma once

#include <string_view>

namespace dorva {

// True when `path`, read with "\" as "/", is a relative path of plain names only: not empty, no
// leading "/", no ":", no NUL byte, and no "." or ".." component (empty and inner "." components
// are skipped, as a relative POSIX path is split, but a leading "." is refused).
bool is_safe_path(std::string_view path);

}  // namespace dorva
