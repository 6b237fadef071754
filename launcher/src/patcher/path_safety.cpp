#include "patcher/path_safety.h"

namespace dorva {

bool is_safe_path(std::string_view path) {
  if (path.empty())
    return false;

  const auto is_separator = [](char c) { return c == '/' || c == '\\'; };
  if (is_separator(path.front()))
    return false;
  if (path.find(':') != std::string_view::npos)
    return false;
  // The file system ends a name at a NUL: "dorvantelm\0.pak" would be written as "dorvantelm".
  if (path.find('\0') != std::string_view::npos)
    return false;

  bool first = true;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !is_separator(path[end]))
      ++end;
    const std::string_view component = path.substr(start, end - start);
    // A "." only counts where it opens the path ("." or "./a"); elsewhere it is skipped like "//".
    if (component == "." && first)
      return false;
    if (component == "..")
      return false;
    first = false;
    start = end + 1;
  }
  return true;
}

}  // namespace dorva
