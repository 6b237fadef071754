// Numbers as the JSON reader sorts them, and their texts.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <variant>

namespace dorva {

// An integer when it has no fraction and no exponent and fits (non-negative ones unsigned,
// negative ones signed), else a double.
using JsonNumber = std::variant<std::uint64_t, std::int64_t, double>;

// Appends the shortest text that reads back as the same double; whole numbers end in ".0"
// (8080.0, -0.0).
void append_shortest_double(std::string& out, double value);

// Appends an integer in decimal, with its minus sign.
template <class Int>
void append_integer(std::string& out, Int value) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, end);
}

}  // namespace dorva
