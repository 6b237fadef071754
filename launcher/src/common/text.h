// Small text helpers shared by every subsystem.
#pragma once

#include <string>
#include <string_view>

namespace dorva {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `text` with each ill-formed sequence replaced by one U+FFFD (the longest start of a well-formed
// sequence counts as one, as Unicode recommends); well-formed text comes back as it stands.
std::string replace_invalid_utf8(std::string_view text);

// `text` without the characters of the Unicode White_Space property at either end.
// `text` must be valid UTF-8.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace dorva
