#include "net/json_reader.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dorva {

namespace {

constexpr const char* kControlInString =
    "control character (\\u0000-\\u001F) found while parsing a string";

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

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

// Decodes one code point of valid UTF-8 at `text[i]` and moves `i` past it.
std::uint32_t next_code_point(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80)
    return lead;
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  std::uint32_t cp = lead & (0x3F >> extra);
  for (int k = 0; k < extra && i < text.size(); ++k) {
    cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  return cp;
}

// Characters that print nothing, or change how the text around them reads.
bool is_non_printing(std::uint32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || cp == 0x61C || cp == 0x180E ||
         (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
         (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB) ||
         (cp >= 0xE0000 && cp <= 0xE007F);
}

// A decoded string as a message shows it: quoted, with the quotation mark, the backslash and
// the characters that do not print written as escapes.
std::string quote_for_message(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const std::uint32_t cp = next_code_point(text, i);
    switch (cp) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    if (is_non_printing(cp)) {
      char hex[8];
      const auto end = std::to_chars(hex, hex + sizeof hex, cp, 16).ptr;
      out += "\\u{";
      out.append(hex, end);
      out += '}';
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  out += '"';
  return out;
}

template <class Int>
void append_integer(std::string& out, Int value) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, end);
}

std::string number_kind(const JsonNumber& number) {
  std::string kind;
  if (const auto* d = std::get_if<double>(&number)) {
    kind = "floating point `";
    append_shortest_double(kind, *d);
  } else {
    kind = "integer `";
    std::visit([&](auto v) { append_integer(kind, v); }, number);
  }
  kind += '`';
  return kind;
}

// The state of the containers a skip is inside, one bit each (set for an object): the skip
// needs no recursion and a byte of memory per eight levels.
class ContainerStack {
 public:
  bool empty() const { return size_ == 0; }
  bool top_is_object() const { return bit(size_ - 1); }
  void push(bool object) {
    const std::size_t i = size_++;
    std::uint64_t& w = word(i);
    const std::uint64_t mask = std::uint64_t{1} << (i % 64);
    w = object ? (w | mask) : (w & ~mask);
  }
  void pop() { --size_; }

 private:
  std::uint64_t& word(std::size_t i) {
    if (i < 64)
      return low_;
    const std::size_t k = i / 64 - 1;
    if (k == high_.size())
      high_.push_back(0);
    return high_[k];
  }
  bool bit(std::size_t i) const {
    const std::uint64_t w = i < 64 ? low_ : high_[i / 64 - 1];
    return (w >> (i % 64)) & 1;
  }

  std::uint64_t low_ = 0;
  std::vector<std::uint64_t> high_;
  std::size_t size_ = 0;
};

}  // namespace

std::string JsonError::to_string() const {
  if (!position)
    return message;
  return message + " at line " + std::to_string(position->line) + " column " +
         std::to_string(position->column);
}

void append_shortest_double(std::string& out, double value) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, end);
  const bool whole = std::all_of(text, end, [](char c) { return is_digit(c) || c == '-'; });
  if (whole)
    out += ".0";
}

JsonReader::JsonReader(ByteSource& source)
    : source_(source), buf_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

bool JsonReader::refill() {
  if (at_end_ || error_)
    return false;
  base_ += end_;
  pos_ = end_ = 0;
  auto got = source_.read(std::span<char>(buf_.get(), kBufferSize));
  if (!got) {
    error_ = JsonError{std::move(got.error().description), std::nullopt, got.error().timed_out};
    return false;
  }
  if (*got == 0) {
    at_end_ = true;
    return false;
  }
  end_ = *got;
  return true;
}

bool JsonReader::fail(std::string_view message) {
  return fail_at(position(), std::string(message));
}

// The first fault stands; after a failed read, the "EOF while ..." that follows is not recorded.
bool JsonReader::fail_at(JsonPosition at, std::string message) {
  if (!error_)
    error_ = JsonError{std::move(message), at, false};
  return false;
}

bool JsonReader::enter() {
  if (++depth_ >= kMaxDepth)
    return fail("recursion limit exceeded");
  return true;
}

// Length of the run of bytes from `from` that stand for themselves inside a string: printable
// ASCII other than '"' and '\'. Sixteen or eight bytes at a time.
std::size_t JsonReader::plain_run(std::size_t from) const {
  const char* const start = buf_.get() + from;
  const char* const end = buf_.get() + end_;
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
      out->append(buf_.get() + pos_, run);
    pos_ += run;
    const int c = peek_byte();
    if (c == kEnd)
      return fail("EOF while parsing a string");
    if (c == '"') {
      ++pos_;
      return true;
    }
    if (c == '\\') {
      if (!scan_escape(out))
        return false;
    } else if (c < 0x20) {
      return fail(kControlInString);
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
      return fail("EOF while parsing a string");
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
      return fail("invalid escape");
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
      return fail("EOF while parsing a string");
    const int digit = hex_value(c);
    if (digit < 0)
      return fail("invalid escape");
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
    return fail_at(escape_at, "lone trailing surrogate in hex escape");
  }
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    // A leading surrogate must be followed at once by the escape of a trailing one.
    for (const char expected : {'\\', 'u'}) {
      const int c = peek_byte();
      if (c == kEnd)
        return fail("EOF while parsing a string");
      if (c != expected)
        return fail_at(escape_at, "lone leading surrogate in hex escape");
      ++pos_;
    }
    std::uint32_t low;
    if (!read_hex4(low))
      return false;
    if (low < 0xDC00 || low > 0xDFFF) {
      return fail_at(escape_at, "lone leading surrogate in hex escape");
    }
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }
  if (out)
    append_utf8(*out, cp);
  return true;
}

// At a byte of 0x80 or above inside a string: one well-formed UTF-8 sequence.
bool JsonReader::scan_utf8(std::string* out) {
  const auto lead = static_cast<unsigned char>(buf_[pos_]);
  int extra;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    if (lead == 0xE0)
      low = 0xA0;  // no overlong forms
    if (lead == 0xED)
      high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    if (lead == 0xF0)
      low = 0x90;
    if (lead == 0xF4)
      high = 0x8F;  // nothing above U+10FFFF
  } else {
    return fail("invalid unicode code point");
  }
  char bytes[4] = {static_cast<char>(lead)};
  ++pos_;
  for (int i = 1; i <= extra; ++i) {
    const int c = peek_byte();
    if (c == kEnd)
      return fail("EOF while parsing a string");
    if (c < low || c > high)
      return fail("invalid unicode code point");
    low = 0x80;
    high = 0xBF;
    bytes[i] = static_cast<char>(c);
    ++pos_;
  }
  if (out)
    out->append(bytes, extra + 1);
  return true;
}

bool JsonReader::read_string(std::string& out) {
  const std::size_t start = pos_ + 1;
  const std::size_t run = plain_run(start);
  out.assign(buf_.get() + start, run);
  pos_ = start + run;
  if (pos_ < end_ && buf_[pos_] == '"') {
    ++pos_;
    return true;
  }
  return scan_string_rest(&out);
}

bool JsonReader::read_key(std::string_view& key) {
  // Most keys are plain and lie whole in the buffer: hand out a view of them.
  const std::size_t start = pos_ + 1;
  const std::size_t run = plain_run(start);
  if (start + run < end_ && buf_[start + run] == '"') {
    key = std::string_view(buf_.get() + start, run);
    pos_ = start + run + 1;
    return true;
  }
  scratch_.assign(buf_.get() + start, run);
  pos_ = start + run;
  if (!scan_string_rest(&scratch_))
    return false;
  key = scratch_;
  return true;
}

bool JsonReader::read_number(JsonNumber& out) {
  return scan_number(&out);
}

// The common case: an integer of at most 19 digits followed, within the buffer, by a byte that
// cannot continue a number. Needs 21 bytes in the buffer; false leaves the reader where it was.
bool JsonReader::scan_short_integer(JsonNumber& out) {
  const char* const first = buf_.get() + pos_;
  const bool negative = *first == '-';
  const char* const digits = first + negative;
  const char* p = digits;
  std::uint64_t value = 0;
  if (*p == '0') {
    ++p;
  } else {
    while (p - digits < 19 && is_digit(*p))
      value = value * 10 + static_cast<unsigned>(*p++ - '0');
  }
  // A fraction, an exponent, a digit after a leading zero or a twentieth digit: the long way.
  if (p == digits || is_digit(*p) || *p == '.' || *p == 'e' || *p == 'E')
    return false;
  if (!negative) {
    out = value;
  } else if (value == 0 || value > std::uint64_t{1} << 63) {
    return false;  // "-0" and large magnitudes take the general path
  } else {
    out = value == std::uint64_t{1} << 63 ? std::numeric_limits<std::int64_t>::min()
                                          : -static_cast<std::int64_t>(value);
  }
  pos_ = p - buf_.get();
  return true;
}

namespace {

// Where the number grammar stands after the bytes read so far:
//   -? (0 | [1-9][0-9]*) (.[0-9]+)? ([eE][+-]?[0-9]+)?
enum class NumberState : std::uint8_t {
  kStart,
  kMinus,
  kZero,
  kInteger,
  kDot,
  kFraction,
  kExponentMark,
  kExponentSign,
  kExponent,
  kDone,   // the byte does not belong to the number, which ended before it
  kFault,  // the byte cannot stand here
};

bool is_complete(NumberState state) {
  return state == NumberState::kZero || state == NumberState::kInteger ||
         state == NumberState::kFraction || state == NumberState::kExponent;
}

NumberState next_number_state(NumberState state, int c) {
  using enum NumberState;
  const bool digit = is_digit(c);
  switch (state) {
    case kStart:
      return c == '-' ? kMinus : c == '0' ? kZero : digit ? kInteger : kFault;
    case kMinus:
      return c == '0' ? kZero : digit ? kInteger : kFault;
    case kZero:
      // A digit after a leading zero is no second number: it is a malformed one.
      return digit ? kFault : c == '.' ? kDot : (c == 'e' || c == 'E') ? kExponentMark : kDone;
    case kInteger:
      return digit ? kInteger : c == '.' ? kDot : (c == 'e' || c == 'E') ? kExponentMark : kDone;
    case kDot:
      return digit ? kFraction : kFault;
    case kFraction:
      return digit ? kFraction : (c == 'e' || c == 'E') ? kExponentMark : kDone;
    case kExponentMark:
      return (c == '+' || c == '-') ? kExponentSign : digit ? kExponent : kFault;
    case kExponentSign:
    case kExponent:
      return digit ? kExponent : state == kExponent ? kDone : kFault;
    case kDone:
    case kFault:
      break;
  }
  return kFault;
}

}  // namespace

// The number token ends where the number grammar does; the byte after it is left to whatever
// reads on. `out` is null when the number is only skipped.
bool JsonReader::scan_number(JsonNumber* out) {
  if (out && end_ - pos_ >= 21 && scan_short_integer(*out))
    return true;
  const std::uint64_t start = base_ + pos_;
  NumberState state = NumberState::kStart;
  std::size_t i = pos_;
  for (; i < end_; ++i) {
    const NumberState next = next_number_state(state, static_cast<unsigned char>(buf_[i]));
    if (next == NumberState::kDone)
      break;
    if (next == NumberState::kFault)
      return fail_at(position_at(base_ + i), "invalid number");
    state = next;
  }
  std::string_view text;
  if (i < end_) {
    text = std::string_view(buf_.get() + pos_, i - pos_);
    pos_ = i;
  } else {
    // The token runs up to the end of the buffer: gather it across refills.
    scratch_.assign(buf_.get() + pos_, i - pos_);
    pos_ = i;
    for (;;) {
      const int c = peek_byte();
      if (c == kEnd) {
        if (error_)
          return false;
        if (!is_complete(state))
          return fail("EOF while parsing a value");
        break;
      }
      const NumberState next = next_number_state(state, c);
      if (next == NumberState::kDone)
        break;
      if (next == NumberState::kFault)
        return fail("invalid number");
      state = next;
      scratch_.push_back(static_cast<char>(c));
      ++pos_;
    }
    text = scratch_;
  }
  if (!is_complete(state))
    return fail("invalid number");
  if (!out)
    return true;
  return convert_number(text, start, *out);
}

// `text` is a whole number token that begins at offset `start` of the input.
bool JsonReader::convert_number(std::string_view text, std::uint64_t start, JsonNumber& out) {
  const std::size_t n = text.size();
  const bool negative = text[0] == '-';
  const std::size_t int_begin = negative ? 1 : 0;
  std::size_t int_end = int_begin;
  while (int_end < n && is_digit(text[int_end]))
    ++int_end;
  std::size_t fraction_begin = int_end;
  std::size_t fraction_end = int_end;
  if (int_end < n && text[int_end] == '.') {
    fraction_begin = int_end + 1;
    fraction_end = fraction_begin;
    while (fraction_end < n && is_digit(text[fraction_end]))
      ++fraction_end;
  }
  const bool floating = int_end != n;

  if (!floating) {
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data() + int_begin, text.data() + n, magnitude);
    if (ec == std::errc{}) {
      constexpr std::uint64_t min_magnitude = std::uint64_t{1} << 63;
      if (!negative) {
        out = magnitude;
        return true;
      }
      if (magnitude >= 1 && magnitude <= min_magnitude) {
        out = magnitude == min_magnitude ? std::numeric_limits<std::int64_t>::min()
                                         : -static_cast<std::int64_t>(magnitude);
        return true;
      }
    }
    // "-0" and integers beyond the 64-bit ranges read as doubles.
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + n, value);
  if (ec == std::errc::result_out_of_range) {
    // Too large, or so small that it rounds to zero: tell them apart by the decimal exponent
    // of the first significant digit.
    std::int64_t exponent = 0;
    const std::size_t mark = fraction_end;
    if (mark < n) {
      std::size_t j = mark + 1;
      const bool exponent_negative = text[j] == '-';
      if (text[j] == '-' || text[j] == '+')
        ++j;
      for (; j < n; ++j)
        exponent = std::min<std::int64_t>(exponent * 10 + (text[j] - '0'), 1'000'000'000);
      if (exponent_negative)
        exponent = -exponent;
    }
    std::int64_t lead;
    if (text[int_begin] != '0') {
      lead = static_cast<std::int64_t>(int_end - int_begin) - 1;
    } else {
      std::size_t j = fraction_begin;
      while (j < fraction_end && text[j] == '0')
        ++j;
      lead = -static_cast<std::int64_t>(j - fraction_begin) - 1;
    }
    if (lead + exponent >= 0)
      return fail_at(position_at(start), "number out of range");
    value = negative ? -0.0 : 0.0;
  } else if (ec != std::errc{}) {
    return fail_at(position_at(start), "invalid number");
  }
  out = value;
  return true;
}

bool JsonReader::read_literal(std::string_view word) {
  for (const char expected : word) {
    const int c = peek_byte();
    if (c == kEnd)
      return fail("EOF while parsing a value");
    if (c != static_cast<unsigned char>(expected))
      return fail("invalid literal");
    ++pos_;
  }
  return true;
}

bool JsonReader::read_colon() {
  const int c = peek();
  if (c == kEnd)
    return fail("EOF while parsing an object");
  if (c != ':')
    return fail("expected `:`");
  bump();
  return true;
}

bool JsonReader::read_comma(char close) {
  const JsonPosition comma_at = position();
  bump();
  const int c = peek();
  if (c == close)
    return fail_at(comma_at, "trailing comma");
  if (c == kEnd)
    return fail("EOF while parsing a value");
  return true;
}

bool JsonReader::finish() {
  if (peek() != kEnd)
    return fail("trailing characters");
  return !error_;
}

// After '{' or a comma inside a skipped object, at `c`: a key and its colon.
bool JsonReader::skip_member_key(int c) {
  if (c == kEnd)
    return fail("EOF while parsing an object");
  if (c != '"')
    return fail("key must be a string");
  return scan_string(nullptr) && read_colon();
}

bool JsonReader::skip_value() {
  ContainerStack containers;
  for (;;) {
    // At a value.
    int c = peek();
    switch (c) {
      case '{':
      case '[': {
        const bool object = c == '{';
        bump();
        c = peek();
        if (c == (object ? '}' : ']')) {
          bump();
          break;
        }
        containers.push(object);
        if (object) {
          if (!skip_member_key(c))
            return false;
        } else if (c == kEnd) {
          return fail("EOF while parsing a list");
        }
        continue;
      }
      case '"':
        if (!scan_string(nullptr))
          return false;
        break;
      case 't':
        if (!read_literal("true"))
          return false;
        break;
      case 'f':
        if (!read_literal("false"))
          return false;
        break;
      case 'n':
        if (!read_literal("null"))
          return false;
        break;
      case kEnd:
        return fail("EOF while parsing a value");
      default:
        if (c != '-' && !is_digit(c))
          return fail("expected value");
        if (!scan_number(nullptr))
          return false;
        break;
    }
    // After a value: close containers until one goes on with a further value.
    for (;;) {
      if (containers.empty())
        return true;
      const bool object = containers.top_is_object();
      const char close = object ? '}' : ']';
      c = peek();
      if (c == close) {
        bump();
        containers.pop();
        continue;
      }
      if (c == ',') {
        if (!read_comma(close))
          return false;
        if (object && !skip_member_key(peek()))
          return false;
        break;
      }
      if (c == kEnd) {
        return fail(object ? "EOF while parsing an object" : "EOF while parsing a list");
      }
      return fail(object ? "expected `,` or `}`" : "expected `,` or `]`");
    }
  }
}

bool JsonReader::next_member(bool& more) {
  more = false;
  const int c = peek();
  if (c == '}')
    return true;
  if (c == kEnd)
    return fail("EOF while parsing an object");
  if (c != ',')
    return fail("expected `,` or `}`");
  more = true;
  return read_comma('}');
}

bool JsonReader::fail_invalid_type(std::string_view expecting) {
  const int c = peek();
  const JsonPosition at = position();
  std::string kind;
  switch (c) {
    case kEnd:
      return fail("EOF while parsing a value");
    case 'n':
      if (!read_literal("null"))
        return false;
      kind = "null";
      break;
    case 't':
      if (!read_literal("true"))
        return false;
      kind = "boolean `true`";
      break;
    case 'f':
      if (!read_literal("false"))
        return false;
      kind = "boolean `false`";
      break;
    case '"': {
      std::string text;
      if (!read_string(text))
        return false;
      kind = "string " + quote_for_message(text);
      break;
    }
    case '[':
      kind = "sequence";
      break;
    case '{':
      kind = "map";
      break;
    default: {
      if (c != '-' && !is_digit(c))
        return fail("expected value");
      JsonNumber number;
      if (!read_number(number))
        return false;
      kind = number_kind(number);
      break;
    }
  }
  std::string message = "invalid type: ";
  message += kind;
  message += ", expected ";
  message += expecting;
  return fail_at(at, std::move(message));
}

bool read_value(JsonReader& reader, std::string& out) {
  if (reader.peek() != '"')
    return reader.fail_invalid_type("a string");
  return reader.read_string(out);
}

bool read_value(JsonReader& reader, bool& out) {
  const int c = reader.peek();
  if (c == 't' && reader.read_literal("true")) {
    out = true;
    return true;
  }
  if (c == 'f' && reader.read_literal("false")) {
    out = false;
    return true;
  }
  if (reader.failed())
    return false;
  return reader.fail_invalid_type("a boolean");
}

namespace {

template <class Int>
bool read_integer(JsonReader& reader, Int& out, std::string_view type_name) {
  const int c = reader.peek();
  if (c != '-' && !is_digit(c))
    return reader.fail_invalid_type(type_name);
  const JsonPosition at = reader.position();
  JsonNumber number;
  if (!reader.read_number(number))
    return false;
  if (std::holds_alternative<double>(number)) {
    return reader.fail_at(
        at, "invalid type: " + number_kind(number) + ", expected " + std::string(type_name));
  }
  const auto* u = std::get_if<std::uint64_t>(&number);
  const std::int64_t* i = u ? nullptr : &std::get<std::int64_t>(number);
  if (u ? !std::in_range<Int>(*u) : !std::in_range<Int>(*i)) {
    return reader.fail_at(
        at, "invalid value: " + number_kind(number) + ", expected " + std::string(type_name));
  }
  out = u ? static_cast<Int>(*u) : static_cast<Int>(*i);
  return true;
}

}  // namespace

bool read_value(JsonReader& reader, std::uint16_t& out) {
  return read_integer(reader, out, "u16");
}
bool read_value(JsonReader& reader, std::uint64_t& out) {
  return read_integer(reader, out, "u64");
}
bool read_value(JsonReader& reader, std::int64_t& out) {
  return read_integer(reader, out, "i64");
}

}  // namespace dorva
