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

TEST(ReplaceInvalidUtf8, PutsOneReplacementCharacterForEachFault) {
  const std::string r = "\uFFFD";
  const TrimCase cases[] = {
      {"", ""},
      {"plain /home/ana", "plain /home/ana"},
      {"\u00E9\u2014\U0001F600", "\u00E9\u2014\U0001F600"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xC3", r},                          // cut off at the end
      {"\xF0\x9F\x98x", r + "x"},           // the start of a four-byte character is one fault
      {"\xC0\xAF", r + r},                  // an impossible lead, then a lone continuation
      {"\xE0\x80\xAF", r + r + r},          // overlong: the second byte is out of range
      {"\xED\xA0\x80", r + r + r},          // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\x80\x80", r + r},
  };
  for (const auto& c : cases) {
    const std::string replaced = replace_invalid_utf8(c.input);
    EXPECT_EQ(replaced, c.expected) << ::testing::PrintToString(c.input);
    EXPECT_TRUE(is_valid_utf8(replaced));
  }
}

TEST(WithoutTrailingSlashes, RemovesEverySlashAtTheEndOnly) {
  EXPECT_EQ(without_trailing_slashes("https://host/base//"), "https://host/base");
  EXPECT_EQ(without_trailing_slashes("/files"), "/files");
  EXPECT_EQ(without_trailing_slashes("///"), "");
  EXPECT_EQ(without_trailing_slashes(""), "");
}

}  // namespace
}  // namespace dorva
