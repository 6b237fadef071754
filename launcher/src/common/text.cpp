/*
 * UTF-8 checks and edits over byte strings. utf8_sequence holds the rule for each lead byte
 * (length and the range allowed for the second byte); is_valid_utf8 and replace_invalid_utf8 both
 * walk the text with it, one rejecting and the other substituting U+FFFD. decode_utf8_front
 * decodes without checking and serves only the trimming of Unicode white space from both ends.
 */
#include "common/text.h"

namespace dorva {
namespace {

// The set is the listed code points plus U+2000 to U+200A; U+200B and U+FEFF are not in it.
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

// Continuation bytes have the form 10xxxxxx.
bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

// Later bytes after the second only need to be continuations. Bare continuations 80 to BF, C0, C1
// and F5 to FF give none.
std::optional<Utf8Sequence> utf8_sequence(unsigned char lead) {
  if (lead < 0x80)
    return Utf8Sequence{1, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF)
    return Utf8Sequence{2, 0x80, 0xBF};
  if (lead >= 0xE0 && lead <= 0xEF) {
    // E0 would start overlong forms below A0; ED would start surrogates from A0 on.
    return Utf8Sequence{3, static_cast<unsigned char>(lead == 0xE0 ? 0xA0 : 0x80),
                        static_cast<unsigned char>(lead == 0xED ? 0x9F : 0xBF)};
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // F0 would start overlong forms below 90; F4 would go above U+10FFFF from 90 on.
    return Utf8Sequence{4, static_cast<unsigned char>(lead == 0xF0 ? 0x90 : 0x80),
                        static_cast<unsigned char>(lead == 0xF4 ? 0x8F : 0xBF)};
  }
  return std::nullopt;
}

// Needs non-empty text. Example: E2 82 AC gives length 3, mask 0x7F >> 3 = 0x0F keeps 2, then (2
// << 6) | 0x02 = 0x82, then (0x82 << 6) | 0x2C = 0x20AC. A sequence cut off by the end of the text
// keeps only the bits it has.
char32_t decode_utf8_front(std::string_view text, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  // Every lead from 80 to DF counts as two bytes here, invalid ones included.
  length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length && i < text.size(); ++i)
    c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  return c;
}

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto sequence = utf8_sequence(static_cast<unsigned char>(text[i]));
    // A sequence cut off by the end of the text fails.
    if (!sequence || text.size() - i < sequence->length)
      return false;
    for (std::size_t k = 1; k < sequence->length; ++k) {
      const auto byte = static_cast<unsigned char>(text[i + k]);
      if (k == 1 ? byte < sequence->second_min || byte > sequence->second_max
                 : !is_continuation(byte))
        return false;
    }
    i += sequence->length;
  }
  return true;
}

// An invalid lead becomes one U+FFFD and is consumed alone. A broken sequence becomes one U+FFFD
// for its fitting start, and scanning resumes at the byte that broke it: E2 82 41 gives U+FFFD
// then "A".
std::string replace_invalid_utf8(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto sequence = utf8_sequence(static_cast<unsigned char>(text[i]));
    if (!sequence) {
      result.append("\uFFFD");
      ++i;
      continue;
    }
    // The bytes that fit the sequence; the longest start of one that breaks off is one fault.
    std::size_t length = 1;
    while (length < sequence->length && i + length < text.size()) {
      const auto byte = static_cast<unsigned char>(text[i + length]);
      const bool fits = length == 1 ? byte >= sequence->second_min && byte <= sequence->second_max
                                    : is_continuation(byte);
      if (!fits)
        break;
      ++length;
    }
    if (length == sequence->length) {
      result.append(text.substr(i, length));
    } else {
      result.append("\uFFFD");
    }
    i += length;
  }
  return result;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
  while (!text.empty()) {
    std::size_t length;
    if (!is_white_space(decode_utf8_front(text, length)))
      break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    // Steps back over continuation bytes to the start of the last character; start > 0 keeps a
    // text of continuations only from running off the front.
    while (start > 0 && is_continuation(static_cast<unsigned char>(text[start])))
      --start;
    std::size_t length;
    if (!is_white_space(decode_utf8_front(text.substr(start), length)))
      break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

// "a//" gives "a"; "/" and "///" give an empty view.
std::string_view without_trailing_slashes(std::string_view text) {
  while (text.ends_with('/'))
    text.remove_suffix(1);
  return text;
}

}  // namespace dorva
