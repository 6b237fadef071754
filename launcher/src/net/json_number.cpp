// Numbers: the grammar that ends a number token, the short integers that most answers hold, and
// the conversion into an integer or a double.
#include <algorithm>
#include <charconv>
#include <limits>

#include "net/json_reader.h"

namespace dorva {

namespace msg = json_message;

namespace {

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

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

void append_shortest_double(std::string& out, double value) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, end);
  const bool whole = std::all_of(text, end, [](char c) { return is_digit(c) || c == '-'; });
  if (whole)
    out += ".0";
}

bool JsonReader::read_number(JsonNumber& out) {
  return scan_number(&out);
}

// The common case: an integer of at most 19 digits followed, within the buffer, by a byte that
// cannot continue a number. Needs 21 bytes in the buffer; false leaves the reader where it was.
bool JsonReader::scan_short_integer(JsonNumber& out) {
  const char* const first = data_ + pos_;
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
  pos_ = p - data_;
  return true;
}

// The number token ends where the number grammar does; the byte after it is left to whatever
// reads on. `out` is null when the number is only skipped.
bool JsonReader::scan_number(JsonNumber* out) {
  if (out && end_ - pos_ >= 21 && scan_short_integer(*out))
    return true;
  const std::uint64_t start = base_ + pos_;
  NumberState state = NumberState::kStart;
  std::size_t i = pos_;
  for (; i < end_; ++i) {
    const NumberState next = next_number_state(state, static_cast<unsigned char>(data_[i]));
    if (next == NumberState::kDone)
      break;
    if (next == NumberState::kFault)
      return fail_at(position_at(base_ + i), std::string(msg::kInvalidNumber));
    state = next;
  }
  std::string_view text;
  if (i < end_) {
    text = std::string_view(data_ + pos_, i - pos_);
    pos_ = i;
  } else {
    // The token runs up to the end of the buffer: gather it across refills.
    scratch_.assign(data_ + pos_, i - pos_);
    pos_ = i;
    for (;;) {
      const int c = peek_byte();
      if (c == kEnd) {
        if (error_)
          return false;
        if (!is_complete(state))
          return fail(msg::kEofValue);
        break;
      }
      const NumberState next = next_number_state(state, c);
      if (next == NumberState::kDone)
        break;
      if (next == NumberState::kFault)
        return fail(msg::kInvalidNumber);
      state = next;
      scratch_.push_back(static_cast<char>(c));
      ++pos_;
    }
    text = scratch_;
  }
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
      return fail_at(position_at(start), std::string(msg::kNumberOutOfRange));
    value = negative ? -0.0 : 0.0;
  } else if (ec != std::errc{}) {
    return fail_at(position_at(start), std::string(msg::kInvalidNumber));
  }
  out = value;
  return true;
}

}  // namespace dorva
