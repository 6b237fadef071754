// Plain structs decoded from JSON: a record declares each field once, with its key, its member
// and whether it is required, optional (a std::optional member: absent or null) or has a default
// that is computed when the key does not come.
//
//   struct Endpoint {
//     std::string host;
//     std::uint16_t port = 0;
//     std::optional<std::string> note;
//     std::string folder;
//   };
//
//   template <>
//   struct dorva::JsonRecord<Endpoint> {
//     static constexpr std::string_view name = "Endpoint";  // "struct Endpoint" in messages
//     static constexpr auto fields = std::tuple{
//         json_field("host", &Endpoint::host),                              // required
//         json_field("port", &Endpoint::port, [] { return 443; }),          // default
//         json_field("note", &Endpoint::note),                              // optional
//         json_field("folder", &Endpoint::folder, [] { return home(); }),   // default, at run time
//     };
//   };
//
//   StringSource text(std::move(bytes));
//   std::expected<Endpoint, std::string> endpoint = decode_json<Endpoint>(text);
//
// The record is read from a JSON object (keys in any order, unknown keys skipped, a repeated or
// missing field an error) or from a JSON array of the field values in declaration order, whose
// trailing fields with defaults may be left out. The error is the reader's message followed by
// " at line L column C".
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "net/byte_source.h"
#include "net/json_reader.h"
#include "net/json_typed_reads.h"

namespace dorva {

// Specialise with `name` and `fields` to make a struct a JSON record.
template <class T>
struct JsonRecord {};

template <class T>
concept JsonRecordType = requires {
  { JsonRecord<T>::name } -> std::convertible_to<std::string_view>;
  JsonRecord<T>::fields;
};

template <class Record, class Member>
struct JsonField {
  std::string_view key;
  Member Record::*member;
};

template <class Record, class Member, class MakeDefault>
struct JsonFieldWithDefault {
  std::string_view key;
  Member Record::*member;
  MakeDefault make_default;
};

// A required field, or an optional one when the member is a std::optional.
template <class Record, class Member>
constexpr JsonField<Record, Member> json_field(std::string_view key, Member Record::*member) {
  return {key, member};
}

// A field that takes `make_default()` when its key does not come.
template <class Record, class Member, std::invocable MakeDefault>
constexpr JsonFieldWithDefault<Record, Member, MakeDefault> json_field(std::string_view key,
                                                                       Member Record::*member,
                                                                       MakeDefault make_default) {
  return {key, member, make_default};
}

template <class E>
bool read_value(JsonReader& reader, std::vector<E>& out);
template <JsonRecordType T>
bool read_value(JsonReader& reader, T& out);

namespace json_detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class Field>
struct FieldTraits;
template <class Record, class Member>
struct FieldTraits<JsonField<Record, Member>> {
  static constexpr bool required = !IsOptional<Member>::value;
};
template <class Record, class Member, class MakeDefault>
struct FieldTraits<JsonFieldWithDefault<Record, Member, MakeDefault>> {
  static constexpr bool required = false;
};

template <class T>
constexpr const auto& fields_of() {
  return JsonRecord<T>::fields;
}

template <class T>
constexpr std::size_t field_count =
    std::tuple_size_v<std::remove_cvref_t<decltype(fields_of<T>())>>;

template <class T, std::size_t I>
using FieldAt = std::remove_cvref_t<decltype(std::get<I>(fields_of<T>()))>;

template <class T, std::size_t I>
constexpr bool is_required = FieldTraits<FieldAt<T, I>>::required;

// Calls `f(std::integral_constant<size_t, I>)` for each field in order while it returns true.
template <class T, class F>
bool each_field(F&& f) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (f(std::integral_constant<std::size_t, I>{}) && ...);
  }
  (std::make_index_sequence<field_count<T>>{});
}

template <class T>
std::size_t field_index(std::string_view key) {
  std::size_t found = field_count<T>;
  each_field<T>([&](auto i) {
    if (std::get<i>(fields_of<T>()).key != key)
      return true;
    found = i;
    return false;
  });
  return found;
}

template <class Member>
bool read_member(JsonReader& reader, Member& member) {
  return read_value(reader, member);
}

template <class X>
bool read_member(JsonReader& reader, std::optional<X>& member) {
  if (reader.peek() == 'n') {
    member.reset();
    return reader.read_literal("null");
  }
  return read_value(reader, member.emplace());
}

template <class T, std::size_t I>
bool read_field(JsonReader& reader, T& out) {
  return read_member(reader, out.*(std::get<I>(fields_of<T>()).member));
}

template <class T>
bool read_field_at(JsonReader& reader, T& out, std::size_t index) {
  bool ok = false;
  each_field<T>([&](auto i) {
    if (index != i)
      return true;
    ok = read_field<T, i>(reader, out);
    return false;
  });
  return ok;
}

// Gives a field whose value did not come its default, or leaves it absent.
template <class T, std::size_t I>
void set_default(T& out) {
  const auto& field = std::get<I>(fields_of<T>());
  if constexpr (requires { field.make_default(); }) {
    out.*field.member = field.make_default();
  } else {
    out.*field.member = {};
  }
}

template <class T>
std::string struct_text() {
  return json_message::expecting_struct(JsonRecord<T>::name);
}

template <class T>
bool read_record_object(JsonReader& reader, T& out) {
  static_assert(field_count<T> <= 64);
  std::uint64_t seen = 0;
  std::size_t index = 0;
  const auto key = [&](std::string_view name, JsonPosition at) {
    index = field_index<T>(name);
    if (index == field_count<T>)
      return true;
    const std::uint64_t bit = std::uint64_t{1} << index;
    if (seen & bit)
      return reader.fail_at(at, json_message::duplicate_field(name));
    seen |= bit;
    return true;
  };
  const auto value = [&] {
    return index < field_count<T> ? read_field_at(reader, out, index) : reader.skip_value();
  };
  // At the closing brace: the fields whose keys did not come.
  const auto close = [&] {
    return each_field<T>([&](auto i) {
      if (seen & (std::uint64_t{1} << i))
        return true;
      if constexpr (is_required<T, i>) {
        return reader.fail(json_message::missing_field(std::get<i>(fields_of<T>()).key));
      } else {
        set_default<T, i>(out);
        return true;
      }
    });
  };
  return reader.read_object(key, value, close);
}

template <class T>
bool read_record_array(JsonReader& reader, T& out) {
  namespace msg = json_message;
  if (!reader.enter())
    return false;
  reader.bump();
  std::size_t present = 0;
  int c = reader.peek();
  bool ended = c == ']';
  if (c == JsonReader::kEnd)
    return reader.fail(msg::kEofList);
  const bool complete = each_field<T>([&](auto i) {
    if (!ended && i > 0) {
      c = reader.peek();
      if (c == ']') {
        ended = true;
      } else if (c == ',') {
        if (!reader.read_comma(']'))
          return false;
      } else {
        return reader.fail(c == JsonReader::kEnd ? msg::kEofList : msg::kExpectedCommaOrBracket);
      }
    }
    if (!ended) {
      ++present;
      return read_field<T, i>(reader, out);
    }
    if constexpr (is_required<T, i>) {
      return reader.fail(msg::invalid_length(present, struct_text<T>(), field_count<T>));
    } else {
      set_default<T, i>(out);
      return true;
    }
  });
  if (!complete)
    return false;
  if (!ended) {
    // After the last field's value only the closing bracket may come.
    c = reader.peek();
    if (c == ',') {
      const JsonPosition comma_at = reader.position();
      reader.bump();
      return reader.fail_at(comma_at, std::string(reader.peek() == ']' ? msg::kTrailingComma
                                                                       : msg::kTrailingCharacters));
    }
    if (c == JsonReader::kEnd)
      return reader.fail(msg::kEofList);
    if (c != ']')
      return reader.fail(msg::kTrailingCharacters);
  }
  reader.bump();
  reader.leave();
  return true;
}

}  // namespace json_detail

template <class E>
bool read_value(JsonReader& reader, std::vector<E>& out) {
  if (reader.peek() != '[')
    return fail_invalid_type(reader, json_message::kExpectSequence);
  out.clear();
  return reader.read_array([&] { return read_value(reader, out.emplace_back()); });
}

template <JsonRecordType T>
bool read_value(JsonReader& reader, T& out) {
  const int c = reader.peek();
  if (c == '{')
    return json_detail::read_record_object(reader, out);
  if (c == '[')
    return json_detail::read_record_array(reader, out);
  return fail_invalid_type(reader, json_detail::struct_text<T>());
}

// Reads one JSON text from `source` to its end as a `T`: a record, a field type or a JsonValue.
template <class T>
std::expected<T, JsonError> read_json(ByteSource& source) {
  JsonReader reader(source);
  T value{};
  if (read_value(reader, value) && reader.finish())
    return value;
  return std::unexpected(reader.error());
}

// As read_json, with the error as its text: the message and its position.
template <class T>
std::expected<T, std::string> decode_json(ByteSource& source) {
  auto value = read_json<T>(source);
  if (!value)
    return std::unexpected(value.error().to_string());
  return std::move(*value);
}

}  // namespace dorva
