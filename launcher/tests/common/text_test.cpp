#include "common/text.h"

#include <gtest/gtest.h>

#include <string>

namespace dorva {
namespace {

struct TrimCase {
  std::string input;
  std::string expected;
};

TEST(TrimUnicodeWhitespace, TrimsEveryWhiteSpaceCharacterAtBothEnds) {
  const TrimCase cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"  abc\t\r\n", "abc"},
      {"\v\f abc", "abc"},
      {"a b", "a b"},
      {"\u00A0abc\u3000", "abc"},  // no-break space, ideographic space
      {"\u2000\u200A\u2028\u2029x\u202F\u205F\u0085\u1680", "x"},
      {"\u200Bx\u200B", "\u200Bx\u200B"},  // zero-width space is not White_Space
      {"\u00E9", "\u00E9"},                // a two-byte letter stays
      {" \u3000 \t ", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(trim_unicode_whitespace(c.input), c.expected) << c.input;
}

TEST(IsValidUtf8, AcceptsWellFormedAndRejectsTheRest) {
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_TRUE(is_valid_utf8("plain"));
  EXPECT_TRUE(is_valid_utf8("\u00E9\u2014\U0001F600"));
  // The edges of the ranges that the second byte of E0, ED, F0 and F4 must lie in.
  EXPECT_TRUE(is_valid_utf8("\xE0\xA0\x80\xED\x9F\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"));
  const std::string bad[] = {
      "\x80",              // lone continuation byte
      "\xC3",              // cut off
      "\xC0\xAF",          // overlong "/"
      "\xE0\x80\xAF",      // overlong
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xFF",
      "ok\xC3(",  // bad continuation
  };
  for (const auto& b : bad)
    EXPECT_FALSE(is_valid_utf8(b)) << ::testing::PrintToString(b);
}

TEST(WithoutTrailingSlashes, RemovesEverySlashAtTheEndOnly) {
  EXPECT_EQ(without_trailing_slashes("https://host/base//"), "https://host/base");
  EXPECT_EQ(without_trailing_slashes("/files"), "/files");
  EXPECT_EQ(without_trailing_slashes("///"), "");
  EXPECT_EQ(without_trailing_slashes(""), "");
}

}  // namespace
}  // namespace dorva
