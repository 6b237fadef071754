#include "net/url.h"

#include <gtest/gtest.h>

#include <string>

namespace dorva {
namespace {

TEST(EscapeUrl, EncodesWhatMayNotStandAfterTheHost) {
  struct Case {
    std::string url;
    std::string sent;
  } const cases[] = {
      {"http://127.0.0.1:8080/files/a.pak", "http://127.0.0.1:8080/files/a.pak"},
      {"https://h/Sound Effects/x.ogg", "https://h/Sound%20Effects/x.ogg"},
      {"https://h/\"q\"<a>`b`{c}", "https://h/%22q%22%3Ca%3E%60b%60%7Bc%7D"},
      {"https://h/\u00e9.ogg", "https://h/%C3%A9.ogg"},
      {"https://h/\u65e5\u672c", "https://h/%E6%97%A5%E6%9C%AC"},
      {std::string("https://h/a\x01\t\n\x1f\x7f"
                   "b"),
       "https://h/a%01%09%0A%1F%7Fb"},
      {std::string("https://h/a\0b", 13), "https://h/a%00b"},
      // Left as written: what may stand in a path, '%' with its escapes, and the query.
      {"https://h/100%", "https://h/100%"},
      {"https://h/a%20b/c%2Fd", "https://h/a%20b/c%2Fd"},
      {"https://h/a-b_c.d~e!$&'()*+,;=:@[]|^\\", "https://h/a-b_c.d~e!$&'()*+,;=:@[]|^\\"},
      {"https://h/api/news?kind=news&limit=10", "https://h/api/news?kind=news&limit=10"},
      {"https://h/p?q=a b", "https://h/p?q=a%20b"},
      // Nothing after the host, or no scheme at all (a client with an empty base).
      {"https://h", "https://h"},
      {"https://h?x y", "https://h?x%20y"},
      {"/files/a b", "/files/a%20b"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(escape_url(c.url), c.sent) << c.url;
}

}  // namespace
}  // namespace dorva
