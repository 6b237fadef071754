#include "common/text.h"

#include <cstdint>

namespace dorva {
namespace {

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Decodes the character that starts at `text[0]`; `length` gets its byte count.
char32_t decode_front(std::string_view text, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length && i < text.size(); ++i)
    c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  return c;
}

struct Sequence {
  std::size_t length;  // at least 1
  bool valid;
};

// The character that starts `text`: its byte count when it is well-formed, else the length of the
// longest start of a well-formed one, which counts as one fault. The ranges of the second byte
// keep out overlong forms, surrogates and values above U+10FFFF.
Sequence front_sequence(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80)
    return {1, true};
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return {1, false};
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (k >= text.size())
      return {k, false};
    const auto byte = static_cast<unsigned char>(text[k]);
    if (byte < low || byte > high)
      return {k, false};
    low = 0x80, high = 0xBF;
  }
  return {length, true};
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Sequence sequence = front_sequence(text.substr(i));
    if (!sequence.valid)
      return false;
    i += sequence.length;
  }
  return true;
}

std::string replace_invalid_utf8(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Sequence sequence = front_sequence(text.substr(i));
    if (sequence.valid) {
      result.append(text.substr(i, sequence.length));
    } else {
      result.append("\uFFFD");
    }
    i += sequence.length;
  }
  return result;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
  while (!text.empty()) {
    std::size_t length;
    if (!is_white_space(decode_front(text, length)))
      break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && is_continuation(static_cast<unsigned char>(text[start])))
      --start;
    std::size_t length;
    if (!is_white_space(decode_front(text.substr(start), length)))
      break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

}  // namespace dorva
