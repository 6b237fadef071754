// Small text helpers shared by every subsystem.
#pragma once

#include <string_view>

namespace dorva {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `text` without the characters of the Unicode White_Space property at either end.
// `text` must be valid UTF-8.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace dorva
