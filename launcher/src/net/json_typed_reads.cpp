/*
 * Reads JSON scalars into C++ fields, and turns a value of the wrong kind into an error that names
 * that kind. Each typed read peeks at the first byte and hands matching input to the JsonReader's
 * read_string, read_literal or read_number; anything else goes to fail_invalid_type. The integer
 * reads share one template, which sorts the JsonNumber by its alternative and checks its range
 * with std::in_range.
 */
#include "net/json_typed_reads.h"

#include <utility>
#include <variant>

namespace dorva {

namespace msg = json_message;

bool fail_invalid_type(JsonReader& reader, std::string_view expecting) {
  const int c = reader.peek();
  // The position is taken before anything is consumed, so the error points at the start of the
  // value even when a scalar is read to its end to name its kind. A malformed scalar reports its
  // own fault instead.
  const JsonPosition at = reader.position();
  std::string kind;
  switch (c) {
    case JsonReader::kEnd:
      return reader.fail(msg::kEofValue);
    case 'n':
      if (!reader.read_literal("null"))
        return false;
      kind = msg::kKindNull;
      break;
    case 't':
      if (!reader.read_literal("true"))
        return false;
      kind = msg::kKindTrue;
      break;
    case 'f':
      if (!reader.read_literal("false"))
        return false;
      kind = msg::kKindFalse;
      break;
    case '"': {
      std::string text;
      if (!reader.read_string(text))
        return false;
      kind = msg::string_kind(text);
      break;
    }
    // Containers are named from their first byte alone and are not read.
    case '[':
      kind = msg::kKindSequence;
      break;
    case '{':
      kind = msg::kKindMap;
      break;
    default: {
      if (c != '-' && (c < '0' || c > '9'))
        return reader.fail(msg::kExpectedValue);
      JsonNumber number;
      if (!reader.read_number(number))
        return false;
      kind = msg::number_kind(number);
      break;
    }
  }
  return reader.fail_at(at, msg::invalid_type(kind, expecting));
}

bool read_value(JsonReader& reader, std::string& out) {
  if (reader.peek() != '"')
    return fail_invalid_type(reader, msg::kExpectString);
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
  // Reached when the first byte matched but the literal did not, as in tru, so the reader already
  // holds its own fault. Any other start, such as null, goes on to the type error.
  if (reader.failed())
    return false;
  return fail_invalid_type(reader, msg::kExpectBoolean);
}

namespace {

template <class Int>
bool read_integer(JsonReader& reader, Int& out, std::string_view type_name) {
  const int c = reader.peek();
  if (c != '-' && (c < '0' || c > '9'))
    return fail_invalid_type(reader, type_name);
  const JsonPosition at = reader.position();
  JsonNumber number;
  if (!reader.read_number(number))
    return false;
  // A double gives a type error, not a range error.
  if (std::holds_alternative<double>(number))
    return reader.fail_at(at, msg::invalid_type(msg::number_kind(number), type_name));
  const auto* u = std::get_if<std::uint64_t>(&number);
  const std::int64_t* i = u ? nullptr : &std::get<std::int64_t>(number);
  // std::in_range compares across signedness exactly. For std::uint16_t, 70000 held as uint64_t
  // fails; for std::uint64_t, -1 held as int64_t fails. Both are reported as invalid values.
  if (u ? !std::in_range<Int>(*u) : !std::in_range<Int>(*i))
    return reader.fail_at(at, msg::invalid_value(msg::number_kind(number), type_name));
  out = u ? static_cast<Int>(*u) : static_cast<Int>(*i);
  return true;
}

}  // namespace

bool read_value(JsonReader& reader, std::uint16_t& out) {
  return read_integer(reader, out, msg::kExpectU16);
}
bool read_value(JsonReader& reader, std::uint64_t& out) {
  return read_integer(reader, out, msg::kExpectU64);
}
bool read_value(JsonReader& reader, std::int64_t& out) {
  return read_integer(reader, out, msg::kExpectI64);
}

}  // namespace dorva
