#include "net/json_messages.h"

#include <charconv>
#include <cstdint>
#include <variant>

#include "common/text.h"

namespace dorva::json_message {
namespace {

// Reserving the sum of the four sizes lets the appends allocate once; callers pass "" for the
// places they do not use.
std::string join(std::string_view a, std::string_view b, std::string_view c, std::string_view d) {
  std::string out;
  out.reserve(a.size() + b.size() + c.size() + d.size());
  out.append(a).append(b).append(c).append(d);
  return out;
}

// Characters that print nothing, or change how the text around them reads.
bool is_non_printing(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || c == 0x61C || c == 0x180E ||
         (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) ||
         (c >= 0xE0000 && c <= 0xE007F);
}

}  // namespace

std::string expecting_struct(std::string_view name) {
  return join("struct ", name, "", "");
}

std::string invalid_type(std::string_view kind, std::string_view expecting) {
  return join("invalid type: ", kind, ", expected ", expecting);
}

std::string invalid_value(std::string_view kind, std::string_view expecting) {
  return join("invalid value: ", kind, ", expected ", expecting);
}

std::string duplicate_field(std::string_view key) {
  return join("duplicate field `", key, "`", "");
}

std::string missing_field(std::string_view key) {
  return join("missing field `", key, "`", "");
}

std::string invalid_length(std::size_t present, std::string_view expecting, std::size_t fields) {
  std::string out = "invalid length ";
  append_integer(out, present);
  out.append(", expected ").append(expecting).append(" with ");
  append_integer(out, fields);
  // For example, invalid_length(1, "struct Endpoint", 4) gives "invalid length 1, expected struct
  // Endpoint with 4 elements".
  out += fields == 1 ? " element" : " elements";
  return out;
}

std::string number_kind(const JsonNumber& number) {
  std::string kind;
  if (const auto* d = std::get_if<double>(&number)) {
    kind = "floating point `";
    append_shortest_double(kind, *d);
  } else {
    kind = "integer `";
    // By this point only the two integer alternatives remain, since the double case was handled
    // above.
    std::visit([&](auto v) { append_integer(kind, v); }, number);
  }
  kind += '`';
  return kind;
}

// The reader hands over only valid UTF-8, so every character decodes.
std::string string_kind(std::string_view text) {
  std::string out = "string \"";
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length;
    // Sets length to the byte count of the decoded character, so i always lands on the start of
    // the next character.
    const char32_t c = decode_utf8_front(text.substr(i), length);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (is_non_printing(c)) {
          char hex[8];
          const auto end =
              std::to_chars(hex, hex + sizeof hex, static_cast<std::uint32_t>(c), 16).ptr;
          out += "\\u{";
          out.append(hex, end);
          out += '}';
        } else {
          // Printable characters keep their original UTF-8 bytes rather than being re-encoded.
          out.append(text.substr(i, length));
        }
    }
    i += length;
  }
  out += '"';
  return out;
}

}  // namespace dorva::json_message
