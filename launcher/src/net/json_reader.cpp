// The reader's bytes at hand and their positions, the punctuation between values, the depth of
// nesting and the faults.
#include "net/json_reader.h"

#include <span>
#include <utility>

namespace dorva {

namespace msg = json_message;

std::string JsonError::to_string() const {
  // A failed source read has no position, so only its message is returned.
  if (!position)
    return message;
  return message + " at line " + std::to_string(position->line) + " column " +
         std::to_string(position->column);
}

JsonReader::JsonReader(ByteSource& source)
    : source_(source), buf_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

bool JsonReader::refill() {
  if (at_end_ || error_)
    return false;
  // Keeps offsets absolute across refills: if the previous view held 100 bytes, base_ becomes 100
  // and data_[0] is input offset 100.
  base_ += end_;
  pos_ = end_ = 0;
  // The source may lend a view of its own bytes instead of filling buf_, so data_ is taken from
  // the result.
  auto got = source_.read_view(std::span<char>(buf_.get(), kBufferSize));
  if (!got) {
    error_ = JsonError{std::move(got.error().description), std::nullopt, got.error().timed_out};
    return false;
  }
  // An empty view marks the end of the input, and at_end_ stops any further reads.
  if (got->empty()) {
    at_end_ = true;
    return false;
  }
  data_ = got->data();
  end_ = got->size();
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
    return fail(msg::kRecursionLimit);
  return true;
}

bool JsonReader::read_literal(std::string_view word) {
  for (const char expected : word) {
    const int c = peek_byte();
    if (c == kEnd)
      return fail(msg::kEofValue);
    // Comparing as unsigned char matches peek_byte's 0–255 range; peek_byte skips no blanks, so
    // the letters must be contiguous.
    if (c != static_cast<unsigned char>(expected))
      return fail(msg::kInvalidLiteral);
    ++pos_;
  }
  return true;
}

bool JsonReader::read_colon() {
  const int c = peek();
  if (c == kEnd)
    return fail(msg::kEofObject);
  if (c != ':')
    return fail(msg::kExpectedColon);
  bump();
  return true;
}

bool JsonReader::read_comma(char close) {
  // Taken before bump so that a trailing comma is reported at the comma, not at the closing
  // bracket.
  const JsonPosition comma_at = position();
  bump();
  const int c = peek();
  if (c == close)
    return fail_at(comma_at, std::string(msg::kTrailingComma));
  if (c == kEnd)
    return fail(msg::kEofValue);
  return true;
}

bool JsonReader::next_member(bool& more) {
  // Cleared first, so a fault or a closing '}' leaves it false.
  more = false;
  const int c = peek();
  if (c == '}')
    return true;
  if (c == kEnd)
    return fail(msg::kEofObject);
  if (c != ',')
    return fail(msg::kExpectedCommaOrBrace);
  more = true;
  return read_comma('}');
}

bool JsonReader::finish() {
  if (peek() != kEnd)
    return fail(msg::kTrailingCharacters);
  // peek also returns kEnd once a failed source read blocks refills, so the error check tells a
  // true end apart from a failed read.
  return !error_;
}

}  // namespace dorva
