// The field types that JSON records read, each with the messages of a value of the wrong kind
// or out of range. Each read starts at the value (after any blanks) and returns false once the
// reader holds the fault.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/json_reader.h"

namespace dorva {

// A JSON string, its escapes undone.
bool read_value(JsonReader& reader, std::string& out);
// true or false.
bool read_value(JsonReader& reader, bool& out);
// Integers within the type's range; floating-point numbers fail also when they are whole.
bool read_value(JsonReader& reader, std::uint16_t& out);
bool read_value(JsonReader& reader, std::uint64_t& out);
bool read_value(JsonReader& reader, std::int64_t& out);

// Reads the value at hand to name its kind, then fails with
// "invalid type: {kind}, expected {expecting}" where the value began.
bool fail_invalid_type(JsonReader& reader, std::string_view expecting);

}  // namespace dorva
