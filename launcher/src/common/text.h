// Small text helpers shared by every subsystem: UTF-8 checking and decoding, white space, and
// trailing slashes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dorva {

// The shape of a well-formed UTF-8 sequence, known from its first byte: its length, and the range
// that its second byte must lie in (which rules out overlong forms, surrogates and values above
// U+10FFFF). Every further byte lies in 0x80 to 0xBF.
struct Utf8Sequence {
  std::size_t length;
  unsigned char second_min;
  unsigned char second_max;
};

// The sequence that `lead` begins: length 1 for ASCII; none for a byte that cannot begin one
// (a continuation byte, 0xC0, 0xC1, 0xF5 and above).
std::optional<Utf8Sequence> utf8_sequence(unsigned char lead);

// The character at the front of `text`, which must be non-empty valid UTF-8; `length` gets its
// byte count.
char32_t decode_utf8_front(std::string_view text, std::size_t& length);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `text` with each ill-formed sequence replaced by one U+FFFD (the longest start of a well-formed
// sequence counts as one, as Unicode recommends); well-formed text comes back as it stands.
std::string replace_invalid_utf8(std::string_view text);

// `text` without the characters of the Unicode White_Space property at either end.
// `text` must be valid UTF-8.
std::string_view trim_unicode_whitespace(std::string_view text);

// `text` without the "/" characters at its end, however many there are.
std::string_view without_trailing_slashes(std::string_view text);

}  // namespace dorva
