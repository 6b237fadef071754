// Strings and keys: plain runs of bytes scanned many at a time, escapes, and UTF-8 checked as it
// streams in.
#include <bit>
#include <cstring>

#include "common/text.h"
#include "net/json_reader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dorva {

namespace msg = json_message;

namespace {

int hex_value(int c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

// Length of the run of bytes from `from` that stand for themselves inside a string: printable
// ASCII other than '"' and '\'. Sixteen or eight bytes at a time.
std::size_t JsonReader::plain_run(std::size_t from) const {
  const char* const start = data_ + from;
  const char* const end = data_ + end_;
  const char* p = start;
#if defined(__SSE2__)
  // As signed bytes, both the control characters and the bytes of 0x80 and above are below 0x20.
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  while (end - p >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i special =
        _mm_or_si128(_mm_cmplt_epi8(x, space),
                     _mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)));
    if (const int hits = _mm_movemask_epi8(special))
      return p - start + std::countr_zero(static_cast<unsigned>(hits));
    p += 16;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highs = 0x8080808080808080;
    while (end - p >= 8) {
      std::uint64_t x;
      std::memcpy(&x, p, 8);
      const std::uint64_t quote = x ^ (ones * '"');
      const std::uint64_t backslash = x ^ (ones * '\\');
      const std::uint64_t special = ((x - ones * 0x20) & ~x) | ((quote - ones) & ~quote) |
                                    ((backslash - ones) & ~backslash) | x;
      if (const std::uint64_t hits = special & highs)
        return p - start + std::countr_zero(hits) / 8;
      p += 8;
    }
  }
  while (p < end) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\')
      break;
    ++p;
  }
  return p - start;
}

bool JsonReader::scan_string(std::string* out) {
  ++pos_;  // the opening quote
  return scan_string_rest(out);
}

bool JsonReader::scan_string_rest(std::string* out) {
  for (;;) {
    const std::size_t run = plain_run(pos_);
    if (out)
      out->append(data_ + pos_, run);
    pos_ += run;
    const int c = peek_byte();
    if (c == kEnd)
      return fail(msg::kEofString);
    if (c == '"') {
      ++pos_;
      return true;
    }
    if (c == '\\') {
      if (!scan_escape(out))
        return false;
    } else if (c < 0x20) {
      return fail(msg::kControlInString);
    } else if (c >= 0x80) {
      if (!scan_utf8(out))
        return false;
    }
    // Any other byte is plain: plain_run stopped only because the buffer ran out.
  }
}

bool JsonReader::scan_escape(std::string* out) {
  const JsonPosition escape_at = position();
  ++pos_;  // the backslash
  const int c = peek_byte();
  char plain;
  switch (c) {
    case kEnd:
      return fail(msg::kEofString);
    case '"':
      plain = '"';
      break;
    case '\\':
      plain = '\\';
      break;
    case '/':
      plain = '/';
      break;
    case 'b':
      plain = '\b';
      break;
    case 'f':
      plain = '\f';
      break;
    case 'n':
      plain = '\n';
      break;
    case 'r':
      plain = '\r';
      break;
    case 't':
      plain = '\t';
      break;
    case 'u':
      ++pos_;
      return scan_unicode_escape(out, escape_at);
    default:
      return fail(msg::kInvalidEscape);
  }
  ++pos_;
  if (out)
    out->push_back(plain);
  return true;
}

bool JsonReader::read_hex4(std::uint32_t& value) {
  value = 0;
  for (int i = 0; i < 4; ++i) {
    const int c = peek_byte();
    if (c == kEnd)
      return fail(msg::kEofString);
    const int digit = hex_value(c);
    if (digit < 0)
      return fail(msg::kInvalidEscape);
    value = value * 16 + static_cast<std::uint32_t>(digit);
    ++pos_;
  }
  return true;
}

bool JsonReader::scan_unicode_escape(std::string* out, JsonPosition escape_at) {
  std::uint32_t cp;
  if (!read_hex4(cp))
    return false;
  if (cp >= 0xDC00 && cp <= 0xDFFF) {
    return fail_at(escape_at, std::string(msg::kLoneTrailingSurrogate));
  }
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    // A leading surrogate must be followed at once by the escape of a trailing one.
    for (const char expected : {'\\', 'u'}) {
      const int c = peek_byte();
      if (c == kEnd)
        return fail(msg::kEofString);
      if (c != expected)
        return fail_at(escape_at, std::string(msg::kLoneLeadingSurrogate));
      ++pos_;
    }
    std::uint32_t low;
    if (!read_hex4(low))
      return false;
    if (low < 0xDC00 || low > 0xDFFF) {
      return fail_at(escape_at, std::string(msg::kLoneLeadingSurrogate));
    }
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }
  if (out)
    append_utf8(*out, cp);
  return true;
}

// At a byte of 0x80 or above inside a string: one well-formed UTF-8 sequence.
// At a byte of 0x80 or above inside a string: one well-formed UTF-8 sequence.
bool JsonReader::scan_utf8(std::string* out) {
  const auto lead = static_cast<unsigned char>(data_[pos_]);
  const auto sequence = utf8_sequence(lead);
  if (!sequence)
    return fail(msg::kInvalidCodePoint);
  char bytes[4] = {static_cast<char>(lead)};
  ++pos_;
  for (std::size_t i = 1; i < sequence->length; ++i) {
    const int c = peek_byte();
    if (c == kEnd)
      return fail(msg::kEofString);
    const bool fits =
        i == 1 ? c >= sequence->second_min && c <= sequence->second_max : (c & 0xC0) == 0x80;
    if (!fits)
      return fail(msg::kInvalidCodePoint);
    bytes[i] = static_cast<char>(c);
    ++pos_;
  }
  if (out)
    out->append(bytes, sequence->length);
  return true;
}

bool JsonReader::read_string(std::string& out) {
  const std::size_t start = pos_ + 1;
  const std::size_t run = plain_run(start);
  if (run > out.capacity()) {
    // A new string is cheaper to build than a short one is to grow.
    out = std::string(data_ + start, run);
  } else {
    out.assign(data_ + start, run);
  }
  pos_ = start + run;
  if (pos_ < end_ && data_[pos_] == '"') {
    ++pos_;
    return true;
  }
  return scan_string_rest(&out);
}

bool JsonReader::read_key(std::string_view& key) {
  // Most keys are plain and lie whole in the buffer: hand out a view of them.
  const std::size_t start = pos_ + 1;
  const std::size_t run = plain_run(start);
  if (start + run < end_ && data_[start + run] == '"') {
    key = std::string_view(data_ + start, run);
    pos_ = start + run + 1;
    return true;
  }
  scratch_.assign(data_ + start, run);
  pos_ = start + run;
  if (!scan_string_rest(&scratch_))
    return false;
  key = scratch_;
  return true;
}

}  // namespace dorva
