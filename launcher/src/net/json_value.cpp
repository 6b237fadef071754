/*
 * Reads any JSON value into a JsonValue tree and writes one back as compact text. read_value picks
 * the alternative from the first byte and recurses for arrays and objects through the reader's
 * read_array and read_object callbacks, with MemberIndex merging repeated keys. append_compact
 * walks the tree with a visitor, recursing once per nesting level, and append_json_string escapes
 * each key and string.
 */
#include "net/json_value.h"

#include <charconv>
#include <cmath>
#include <unordered_map>

#include "net/json_reader.h"

namespace dorva {

// Defaulted here rather than in the class, where clang cannot yet instantiate the comparison of
// std::pair<std::string, JsonValue>.
bool JsonValue::operator==(const JsonValue&) const = default;

// A linear scan that returns the first match. Objects filled by read_value hold each key once.
const JsonValue* JsonValue::get(std::string_view key) const {
  const auto* object = std::get_if<Object>(&value);
  if (!object)
    return nullptr;
  for (const auto& [name, member] : *object) {
    if (name == key)
      return &member;
  }
  return nullptr;
}

// Copies each run of plain bytes with one append and flushes the run only at a byte that needs
// escaping. Bytes of 0x80 and above pass because c is unsigned.
void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\')
      continue;
    out.append(text.substr(plain_from, i - plain_from));
    plain_from = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text.substr(plain_from));
  out += '"';
}

namespace {

void append_compact(std::string& out, const JsonValue& value) {
  struct Writer {
    std::string& out;
    void operator()(std::nullptr_t) const { out += "null"; }
    void operator()(bool b) const { out += b ? "true" : "false"; }
    void operator()(std::uint64_t n) const { append_integer(out, n); }
    void operator()(std::int64_t n) const { append_integer(out, n); }
    void operator()(double d) const {
      // JSON has no infinity or NaN; the reader never makes them.
      if (std::isfinite(d)) {
        append_shortest_double(out, d);
      } else {
        out += "null";
      }
    }
    void operator()(const std::string& s) const { append_json_string(out, s); }
    void operator()(const JsonValue::Array& array) const {
      out += '[';
      for (std::size_t i = 0; i < array.size(); ++i) {
        if (i)
          out += ',';
        append_compact(out, array[i]);
      }
      out += ']';
    }
    void operator()(const JsonValue::Object& object) const {
      out += '{';
      for (std::size_t i = 0; i < object.size(); ++i) {
        if (i)
          out += ',';
        append_json_string(out, object[i].first);
        out += ':';
        append_compact(out, object[i].second);
      }
      out += '}';
    }
  };
  std::visit(Writer{out}, value.value);
}

// Finds a member by key: by a scan while the object is small, by an index once it is not, so
// that an object with many keys is not read in quadratic time.
class MemberIndex {
 public:
  explicit MemberIndex(JsonValue::Object& object) : object_(object) {}

  // Up to kScanLimit members the object is scanned. Past that, the map is built from every member
  // on the first lookup that needs it, then kept in step by add.
  JsonValue* find(std::string_view key) {
    if (object_.size() <= kScanLimit) {
      for (auto& [name, value] : object_) {
        if (name == key)
          return &value;
      }
      return nullptr;
    }
    if (index_.empty()) {
      for (std::size_t i = 0; i < object_.size(); ++i)
        index_.emplace(object_[i].first, i);
    }
    // The map is keyed by std::string, so the view is copied for the lookup.
    const auto found = index_.find(std::string(key));
    return found == index_.end() ? nullptr : &object_[found->second].second;
  }

  void add(std::string key, JsonValue value) {
    // While the map is unbuilt, the new member is left for the next find to index. Example: the
    // 17th member is added unindexed, and the following find indexes all 17.
    if (!index_.empty())
      index_.emplace(key, object_.size());
    object_.emplace_back(std::move(key), std::move(value));
  }

 private:
  static constexpr std::size_t kScanLimit = 16;
  JsonValue::Object& object_;
  std::unordered_map<std::string, std::size_t> index_;
};

// A key repeated in an object keeps its first place and its last value.
bool read_object(JsonReader& reader, JsonValue::Object& object) {
  MemberIndex members(object);
  std::string key;
  // Keeps its own copy of the name for on_value, which runs after the reader has moved on.
  const auto on_key = [&](std::string_view name, JsonPosition) {
    key.assign(name);
    return true;
  };
  const auto on_value = [&] {
    JsonValue value;
    if (!read_value(reader, value))
      return false;
    // {"a":1,"b":2,"a":3} becomes [a:3, b:2].
    if (JsonValue* earlier = members.find(key)) {
      *earlier = std::move(value);
    } else {
      // Moving the key out is fine because on_key assigns it afresh before the next value.
      members.add(std::move(key), std::move(value));
    }
    return true;
  };
  return reader.read_object(on_key, on_value);
}

}  // namespace

std::string to_compact_json(const JsonValue& value) {
  std::string out;
  append_compact(out, value);
  return out;
}

// For literals, the variant is set before read_literal checks the text.
bool read_value(JsonReader& reader, JsonValue& out) {
  const int c = reader.peek();
  switch (c) {
    case JsonReader::kEnd:
      return reader.fail(json_message::kEofValue);
    case 'n':
      out.value = nullptr;
      return reader.read_literal("null");
    case 't':
      out.value = true;
      return reader.read_literal("true");
    case 'f':
      out.value = false;
      return reader.read_literal("false");
    case '"':
      return reader.read_string(out.value.emplace<std::string>());
    case '[': {
      auto& array = out.value.emplace<JsonValue::Array>();
      // Each element is default-constructed in place and then filled by the recursive read.
      return reader.read_array([&] { return read_value(reader, array.emplace_back()); });
    }
    case '{':
      return read_object(reader, out.value.emplace<JsonValue::Object>());
    default: {
      // Only '-' or a digit starts a number, so '+' or '.' fails as an expected value.
      if (c != '-' && (c < '0' || c > '9'))
        return reader.fail(json_message::kExpectedValue);
      JsonNumber number;
      if (!reader.read_number(number))
        return false;
      // Stores whichever alternative the JsonNumber holds under the same type.
      std::visit([&](auto n) { out.value = n; }, number);
      return true;
    }
  }
}

}  // namespace dorva
