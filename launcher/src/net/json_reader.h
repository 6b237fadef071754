// A pull reader of JSON text over a ByteSource: the decoders of records and of untyped values
// walk the text token by token while it streams in.
//
// Every operation returns false on a fault; the first fault is kept, with its position, and every
// later call keeps failing. Lines count from 1 and advance at each line feed; columns count bytes
// from 1. A fault in a token is reported where the reader found it (the offending byte, or the
// byte after the last one at the end of the input); a value of the wrong kind, a repeated key and
// a number out of range are reported where that value or key begins.
//
// The reader's parts, a file each: json_reader.cpp (the bytes at hand, positions, punctuation,
// depth and faults), json_string.cpp (strings and keys), json_number.cpp (numbers), json_skip.cpp
// (skipping a value), json_messages.* (every message text), json_typed_reads.* (the field types).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/byte_source.h"
#include "net/json_messages.h"
#include "net/json_number.h"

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

class JsonReader {
 public:
  static constexpr int kEnd = -1;
  // The most bytes read at once from a source that does not lend its own.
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
  // At '-' or a digit. The number ends where its grammar ends; the byte after it is left unread.
  bool read_number(JsonNumber& out);
  // At the first letter of `word` ("true", "false" or "null").
  bool read_literal(std::string_view word);
  // Reads one well-formed value of any kind and depth and keeps nothing of it.
  bool skip_value();
  // After the top-level value: only blanks may follow, up to the end.
  bool finish();

  // At '[': one more level, then `element()` at the start of each element, up to the ']'.
  template <class Element>
  bool read_array(Element&& element);
  // At '{': one more level, then for each member `key(name, at)` as soon as its key is read
  // (`name` valid until the next call on the reader, `at` where the key began) and `value()` at
  // its value after the colon; `close()` at the '}', before it is consumed. Each returns false
  // once it has recorded a fault.
  template <class Key, class Value, class Close>
  bool read_object(Key&& key, Value&& value, Close&& close);
  template <class Key, class Value>
  bool read_object(Key&& key, Value&& value) {
    return read_object(key, value, [] { return true; });
  }
  // At a ',' inside an array closed by `close`: consumes it and checks what follows.
  bool read_comma(char close);

  // One more level of nested arrays and objects being decoded; fails at kMaxDepth.
  bool enter();
  void leave() { --depth_; }

  // Record a fault at the next byte, or at `at`; both always return false.
  bool fail(std::string_view message);
  bool fail_at(JsonPosition at, std::string message);

  bool failed() const { return error_.has_value(); }
  const JsonError& error() const { return *error_; }

 private:
  JsonPosition position_at(std::uint64_t offset) const { return {line_, offset - line_start_ + 1}; }
  // Moves on to the source's next bytes; false at the end of the input or on a failed read.
  bool refill();
  // The raw next byte, refilling as needed; kEnd at the end.
  int peek_byte() {
    if (pos_ == end_ && !refill())
      return kEnd;
    return static_cast<unsigned char>(data_[pos_]);
  }
  // After a key: blanks, then ':'.
  bool read_colon();
  // After a member's value: at a ',' consumes it and sets `more`; at the '}' leaves it unread and
  // clears `more`; anything else is a fault.
  bool next_member(bool& more);

  // json_string.cpp
  std::size_t plain_run(std::size_t from) const;
  bool scan_string(std::string* out);
  bool scan_string_rest(std::string* out);
  bool scan_escape(std::string* out);
  bool scan_unicode_escape(std::string* out, JsonPosition escape_at);
  bool read_hex4(std::uint32_t& value);
  bool scan_utf8(std::string* out);
  // json_number.cpp
  bool scan_number(JsonNumber* out);
  bool scan_short_integer(JsonNumber& out);
  bool convert_number(std::string_view text, std::uint64_t start, JsonNumber& out);
  // json_skip.cpp
  bool skip_member_key(int c);

  ByteSource& source_;
  std::unique_ptr<char[]> buf_;  // for sources that do not lend their bytes
  const char* data_ = nullptr;   // the bytes at hand: lent by the source, or in buf_
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::uint64_t base_ = 0;  // offset in the input of data_[0]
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
    const auto c = static_cast<unsigned char>(data_[pos_]);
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

template <class Element>
bool JsonReader::read_array(Element&& element) {
  if (!enter())
    return false;
  bump();
  int c = peek();
  if (c == kEnd)
    return fail(json_message::kEofList);
  if (c != ']') {
    for (;;) {
      if (!element())
        return false;
      c = peek();
      if (c == ']')
        break;
      if (c == kEnd)
        return fail(json_message::kEofList);
      if (c != ',')
        return fail(json_message::kExpectedCommaOrBracket);
      if (!read_comma(']'))
        return false;
    }
  }
  bump();
  leave();
  return true;
}

template <class Key, class Value, class Close>
bool JsonReader::read_object(Key&& key, Value&& value, Close&& close) {
  if (!enter())
    return false;
  bump();
  int c = peek();
  if (c != '}') {
    for (;;) {
      if (c == kEnd)
        return fail(json_message::kEofObject);
      if (c != '"')
        return fail(json_message::kKeyMustBeString);
      const JsonPosition key_at = position();
      std::string_view name;
      if (!read_key(name) || !key(name, key_at) || !read_colon() || !value())
        return false;
      bool more = false;
      if (!next_member(more))
        return false;
      if (!more)
        break;
      c = peek();
    }
  }
  if (!close())
    return false;
  bump();
  leave();
  return true;
}

}  // namespace dorva
