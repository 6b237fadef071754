// Environment variables read as text.
#pragma once

#include <optional>
#include <string>

namespace dorva {

// The value of `name`; none when it is unset or not valid UTF-8.
std::optional<std::string> env_text(const char* name);

}  // namespace dorva
