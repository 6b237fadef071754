// Decodes a text as a whole and again handed out one byte at a time; both must agree.
#pragma once

#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <string_view>

#include "net/byte_source.h"
#include "net/decode.h"

namespace dorva::testing {

template <class T>
std::expected<T, std::string> decode_both_ways(std::string_view text) {
  StringSource whole{std::string(text)};
  auto decoded = decode_answer<T>(whole);
  StringSource bytewise{std::string(text), 1};
  const auto bytewise_decoded = decode_answer<T>(bytewise);
  EXPECT_EQ(decoded.has_value(), bytewise_decoded.has_value()) << text;
  if (decoded.has_value() && bytewise_decoded.has_value()) {
    EXPECT_TRUE(*decoded == *bytewise_decoded) << text;
  } else if (!decoded.has_value() && !bytewise_decoded.has_value()) {
    EXPECT_EQ(decoded.error(), bytewise_decoded.error()) << text;
  }
  return decoded;
}

// The error text of a decoding that must fail, or a note that it did not.
template <class T>
std::string decode_error(std::string_view text) {
  const auto decoded = decode_both_ways<T>(text);
  return decoded ? std::string("(decoded)") : decoded.error();
}

}  // namespace dorva::testing
