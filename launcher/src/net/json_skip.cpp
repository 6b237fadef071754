// Skipping a value of any kind and depth without recursion, keeping nothing of it.
#include <cstdint>
#include <vector>

#include "net/json_reader.h"

namespace dorva {

namespace msg = json_message;

namespace {

bool is_digit(int c) {
  return c >= '0' && c <= '9';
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

// After '{' or a comma inside a skipped object, at `c`: a key and its colon.
bool JsonReader::skip_member_key(int c) {
  if (c == kEnd)
    return fail(msg::kEofObject);
  if (c != '"')
    return fail(msg::kKeyMustBeString);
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
          return fail(msg::kEofList);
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
        return fail(msg::kEofValue);
      default:
        if (c != '-' && !is_digit(c))
          return fail(msg::kExpectedValue);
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
        return fail(object ? msg::kEofObject : msg::kEofList);
      }
      return fail(object ? msg::kExpectedCommaOrBrace : msg::kExpectedCommaOrBracket);
    }
  }
}

}  // namespace dorva
