// A pull reader of JSON text over a ByteSource: the decoders of records and of untyped values
// walk the text token by token while it streams in, from one fixed buffer.
//
// Every operation returns false on a fault; the first fault is kept, with its position, and every
// later call keeps failing. Lines count from 1 and advance at each line feed; columns count bytes
// from 1. A fault in a token is reported where the reader found it (the offending byte, or the
// byte after the last one at the end of the input); a value of the wrong kind, a repeated key and
// a number out of range are reported where that value or key begins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "net/byte_source.h"

namespace dorva {

struct JsonPosition {
  std::uint64_t line = 1;
  std::uint64_t column = 1;
  bool operator==(const JsonPosition&) const = default;
};

struct JsonError {
  std::string message;
  std::optional<JsonPosition> position;  // none when reading the source failed
  bool timed_out = false;                // reading the source failed with a time-out

  // The message, followed by " at line L column C" when it has a position.
  std::string to_string() const;
};

// A number as the reader sorts it: an integer when it has no fraction and no exponent and fits
// (non-negative ones unsigned, negative ones signed), else a double.
using JsonNumber = std::variant<std::uint64_t, std::int64_t, double>;

class JsonReader {
 public:
  static constexpr int kEnd = -1;
  static constexpr std::size_t kBufferSize = 64 * 1024;
  // Arrays and objects being decoded may nest this deep minus one.
  static constexpr int kMaxDepth = 128;

  explicit JsonReader(ByteSource& source);
  JsonReader(const JsonReader&) = delete;
  JsonReader& operator=(const JsonReader&) = delete;

  // The next byte after any blanks, left unread; kEnd at the end of the input or after a fault.
  int peek();
  // Consumes the byte that peek() returned.
  void bump() { ++pos_; }
  // Where the next byte stands.
  JsonPosition position() const { return position_at(base_ + pos_); }

  // At '"': the string with its escapes undone, into `out` (replacing what it held).
  bool read_string(std::string& out);
  // At '"': the key, as a view that stays valid until the next call on the reader.
  bool read_key(std::string_view& key);
  // At '-' or a digit.
  bool read_number(JsonNumber& out);
  // At the first letter of `word` ("true", "false" or "null").
  bool read_literal(std::string_view word);
  // Reads one well-formed value of any kind and depth and keeps nothing of it.
  bool skip_value();
  // After a key: blanks, then ':'.
  bool read_colon();
  // At a ',' inside an array or object closed by `close`: consumes it and checks what follows.
  bool read_comma(char close);
  // After a member's value: at a ',' consumes it and sets `more`; at the '}' leaves it unread and
  // clears `more`; anything else is a fault.
  bool next_member(bool& more);
  // After the top-level value: only blanks may follow, up to the end.
  bool finish();

  // At '[': one more level, then `element()` at the start of each element, up to the ']'.
  template <class Element>
  bool read_array(Element&& element);

  // One more level of nested arrays and objects being decoded; fails at kMaxDepth.
  bool enter();
  void leave() { --depth_; }

  // Record a fault at the next byte, or at `at`; both always return false.
  bool fail(std::string_view message);
  bool fail_at(JsonPosition at, std::string message);
  // Reads the value at hand to name its kind, then fails with
  // "invalid type: {kind}, expected {expecting}".
  bool fail_invalid_type(std::string_view expecting);

  bool failed() const { return error_.has_value(); }
  const JsonError& error() const { return *error_; }

 private:
  JsonPosition position_at(std::uint64_t offset) const { return {line_, offset - line_start_ + 1}; }
  bool refill();
  // The raw next byte, refilling as needed; kEnd at the end.
  int peek_byte() {
    if (pos_ == end_ && !refill())
      return kEnd;
    return static_cast<unsigned char>(buf_[pos_]);
  }
  std::size_t plain_run(std::size_t from) const;
  bool scan_string(std::string* out);
  bool scan_string_rest(std::string* out);
  bool scan_escape(std::string* out);
  bool scan_unicode_escape(std::string* out, JsonPosition escape_at);
  bool read_hex4(std::uint32_t& value);
  bool scan_utf8(std::string* out);
  bool scan_number(JsonNumber* out);
  bool convert_number(std::string_view text, std::uint64_t start, JsonNumber& out);
  bool scan_short_integer(JsonNumber& out);
  bool skip_member_key(int c);

  ByteSource& source_;
  std::unique_ptr<char[]> buf_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::uint64_t base_ = 0;  // offset in the input of buf_[0]
  std::uint64_t line_ = 1;
  std::uint64_t line_start_ = 0;  // offset in the input of the current line's first byte
  bool at_end_ = false;
  int depth_ = 0;
  std::string scratch_;  // keys that need unescaping, numbers cut by a refill
  std::optional<JsonError> error_;
};

inline int JsonReader::peek() {
  for (;;) {
    if (pos_ == end_ && !refill())
      return kEnd;
    const auto c = static_cast<unsigned char>(buf_[pos_]);
    if (c > ' ')
      return c;
    if (c == ' ' || c == '\t' || c == '\r') {
      ++pos_;
    } else if (c == '\n') {
      ++pos_;
      ++line_;
      line_start_ = base_ + pos_;
    } else {
      return c;
    }
  }
}

// Shortest text that reads back as the same double; whole numbers end in ".0" (8080.0, -0.0).
void append_shortest_double(std::string& out, double value);

// The field types that every JSON record reads, with the messages of a wrong kind or range.
bool read_value(JsonReader& reader, std::string& out);
bool read_value(JsonReader& reader, bool& out);
bool read_value(JsonReader& reader, std::uint16_t& out);
bool read_value(JsonReader& reader, std::uint64_t& out);
bool read_value(JsonReader& reader, std::int64_t& out);

template <class Element>
bool JsonReader::read_array(Element&& element) {
  if (!enter())
    return false;
  bump();
  int c = peek();
  if (c == kEnd)
    return fail("EOF while parsing a list");
  if (c != ']') {
    for (;;) {
      if (!element())
        return false;
      c = peek();
      if (c == ']')
        break;
      if (c == kEnd)
        return fail("EOF while parsing a list");
      if (c != ',')
        return fail("expected `,` or `]`");
      if (!read_comma(']'))
        return false;
    }
  }
  bump();
  leave();
  return true;
}

}  // namespace dorva
