// Every message of the JSON reader and of the records it fills, in one table: the fixed texts,
// and the texts that name a value, a field or a count.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "net/json_number.h"

namespace dorva::json_message {

// Where the input ends too soon.
inline constexpr std::string_view kEofValue = "EOF while parsing a value";
inline constexpr std::string_view kEofList = "EOF while parsing a list";
inline constexpr std::string_view kEofObject = "EOF while parsing an object";
inline constexpr std::string_view kEofString = "EOF while parsing a string";

// Faults of structure.
inline constexpr std::string_view kExpectedValue = "expected value";
inline constexpr std::string_view kExpectedColon = "expected `:`";
inline constexpr std::string_view kExpectedCommaOrBrace = "expected `,` or `}`";
inline constexpr std::string_view kExpectedCommaOrBracket = "expected `,` or `]`";
inline constexpr std::string_view kKeyMustBeString = "key must be a string";
inline constexpr std::string_view kTrailingComma = "trailing comma";
inline constexpr std::string_view kTrailingCharacters = "trailing characters";
inline constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

// Faults inside a token.
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kNumberOutOfRange = "number out of range";
inline constexpr std::string_view kInvalidLiteral = "invalid literal";
inline constexpr std::string_view kInvalidEscape = "invalid escape";
inline constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";
inline constexpr std::string_view kControlInString =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view kLoneLeadingSurrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view kLoneTrailingSurrogate = "lone trailing surrogate in hex escape";

// The expecting texts of the field types, for the second place of invalid_type and
// invalid_value.
inline constexpr std::string_view kExpectString = "a string";
inline constexpr std::string_view kExpectBoolean = "a boolean";
inline constexpr std::string_view kExpectSequence = "a sequence";
inline constexpr std::string_view kExpectU16 = "u16";
inline constexpr std::string_view kExpectU64 = "u64";
inline constexpr std::string_view kExpectI64 = "i64";
// "struct {name}", the expecting text of a record.
std::string expecting_struct(std::string_view name);

// "invalid type: {kind}, expected {expecting}"
std::string invalid_type(std::string_view kind, std::string_view expecting);
// "invalid value: {kind}, expected {expecting}"
std::string invalid_value(std::string_view kind, std::string_view expecting);
// "duplicate field `{key}`"
std::string duplicate_field(std::string_view key);
// "missing field `{key}`"
std::string missing_field(std::string_view key);
// "invalid length {present}, expected {expecting} with {fields} elements" ("element" for one)
std::string invalid_length(std::size_t present, std::string_view expecting, std::size_t fields);

// The kind texts of values, for the first place of invalid_type.
inline constexpr std::string_view kKindNull = "null";
inline constexpr std::string_view kKindTrue = "boolean `true`";
inline constexpr std::string_view kKindFalse = "boolean `false`";
inline constexpr std::string_view kKindSequence = "sequence";
inline constexpr std::string_view kKindMap = "map";
// "integer `5`", "floating point `8080.0`", and "string " followed by
// the string quoted, with the quotation mark, the backslash and the characters that do not
// print written as escapes.
std::string number_kind(const JsonNumber& number);
std::string string_kind(std::string_view text);

}  // namespace dorva::json_message
