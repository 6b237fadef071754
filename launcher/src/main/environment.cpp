/*
 * Reads an environment variable and returns it only when it is set and is valid UTF-8.
 */
#include "main/environment.h"

#include <cstdlib>

#include "common/text.h"

namespace dorva {

std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !is_valid_utf8(value))
    return std::nullopt;
  return std::string(value);
}

}  // namespace dorva
