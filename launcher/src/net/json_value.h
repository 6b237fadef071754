// An untyped JSON value, for answers that are read by key rather than into a record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace dorva {

class JsonReader;

struct JsonValue {
  using Array = std::vector<JsonValue>;
  using Object = std::vector<std::pair<std::string, JsonValue>>;  // keys in the order they came
  // Non-negative integers as uint64_t, negative ones as int64_t, every other number as double.
  std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string, Array,
               Object>
      value;
  // The value under `key` when this is an object holding it, else nullptr.
  const JsonValue* get(std::string_view key) const;
  bool operator==(const JsonValue&) const;  // defaulted: see json_value.cpp
};

namespace json_value_detail {
// Clang with libstdc++ 12 must define JsonValue's destructor before the first use of
// std::pair<std::string, JsonValue>, or it finds that pair incomplete while instantiating it.
inline void define_destructor(JsonValue* value) {
  value->~JsonValue();
}
}  // namespace json_value_detail

// The value as JSON text without blanks, object keys in their order.
std::string to_compact_json(const JsonValue& value);
// Appends `text` as a JSON string: quoted, with the quotation mark, the backslash and the
// control characters escaped; everything else (the solidus and non-ASCII included) as it is.
void append_json_string(std::string& out, std::string_view text);

// Reads any JSON value. A key repeated in an object keeps its first place and its last value.
bool read_value(JsonReader& reader, JsonValue& out);

}  // namespace dorva
