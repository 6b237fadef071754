/*
 * Checks decoding of Profile, Ticket, WorldInfo, NewsPost, Manifest and ManifestFile, and of W and
 * N. Each decodes from an object form keyed by field name and from an array form in field order,
 * and each fault must produce an exact message. The messages share rules: a missing field is
 * reported at the closing brace, a bad value at its first byte, and a duplicate at the repeated
 * key before its value is read.
 */
#include "net/records.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "net/decode.h"
#include "net/decode_both_ways.h"

namespace dorva {
namespace {

using testing::decode_both_ways;
using testing::decode_error;

constexpr const char* kProfile =
    R"({"account":"player","email_verified":true,"status":"active","game_access":false})";

// What kProfile decodes to; the empty entitlements list is also what an absent "entitlements" key
// gives.
const Profile kPlayer{"player", true, "active", false, {}};

// Returns T{} on failure, so the caller's equality check still runs after the failed EXPECT_TRUE
// has been recorded.
template <class T>
T decoded_ok(std::string_view text) {
  auto decoded = decode_both_ways<T>(text);
  EXPECT_TRUE(decoded) << text << ": " << decoded.error();
  return decoded ? *decoded : T{};
}

// Keys may come in any order, and "entitlements" may be left out or given as an empty list with
// the same result.
TEST(ProfileRecord, DecodesFromTheObjectForm) {
  EXPECT_EQ(decoded_ok<Profile>(kProfile), kPlayer);
  EXPECT_EQ(decoded_ok<Profile>(
                R"({"game_access":false,"status":"active","entitlements":["beta","founder"],)"
                R"("email_verified":true,"account":"player"})"),
            (Profile{"player", true, "active", false, {"beta", "founder"}}));
  EXPECT_EQ(decoded_ok<Profile>(R"({"account":"player","email_verified":true,"status":"active",)"
                                R"("game_access":false,"entitlements":[]})"),
            kPlayer);
}

TEST(ProfileRecord, KeysMatchExactlyAfterEscapesAreUndone) {
  EXPECT_EQ(decoded_ok<Profile>(R"({"\u0061ccount":"player","email_verified":true,)"
                                R"("status":"active","game_access":false})"),
            kPlayer);
  EXPECT_EQ(decode_error<Profile>(R"({"Account":"player","email_verified":true,)"
                                  R"("status":"active","game_access":false})"),
            "Failed to read JSON: missing field `account` at line 1 column 80");
  EXPECT_EQ(decode_error<Profile>(R"({"account ":"player"})"),
            "Failed to read JSON: missing field `account` at line 1 column 21");
}

// Unknown keys are skipped whatever their value, even a million nested arrays, which would exceed
// the depth limit if decoded as a JsonValue. The same unknown key "x" may also appear twice
// without a duplicate error.
TEST(ProfileRecord, SkipsUnknownKeysWithValuesOfAnyDepth) {
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  const std::string mixed = R"({"a":{"b":[1,-2.5e3,"x\"y",true,false,null,{}],"c":{}},"d":""})";
  for (const std::string& extra :
       {deep, mixed, std::string("null"), std::string("\"\\ud83d\\ude00\"")}) {
    const std::string text = R"({"x":)" + extra +
                             R"(,"account":"player","email_verified":true,"x":)" + extra +
                             R"(,"status":"active","game_access":false})";
    EXPECT_EQ(decoded_ok<Profile>(text), kPlayer) << extra.substr(0, 20);
  }
}

// Skipping still checks the grammar and gives the same messages and positions that decoding the
// value would.
TEST(ProfileRecord, ASkippedValueMustStillBeWellFormed) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"x":[1,{"y":}]})", "expected value at line 1 column 14"},
      {R"({"x":[}]})", "expected value at line 1 column 7"},
      {R"({"x":{"a":1]})", "expected `,` or `}` at line 1 column 12"},
      {R"({"x":[1 2]})", "expected `,` or `]` at line 1 column 9"},
      {R"({"x":[1,]})", "trailing comma at line 1 column 8"},
      {R"({"x":{"a":1,}})", "trailing comma at line 1 column 12"},
      {R"({"x":{1:2}})", "key must be a string at line 1 column 7"},
      {R"({"x":{"a" 2}})", "expected `:` at line 1 column 11"},
      {R"({"x":"\q"})", "invalid escape at line 1 column 8"},
      {R"({"x":01})", "invalid number at line 1 column 7"},
      {R"({"x":1-2})", "expected `,` or `}` at line 1 column 7"},
      {R"({"x":[1.0e+2.5]})", "expected `,` or `]` at line 1 column 13"},
      {R"({"x":nan})", "invalid literal at line 1 column 7"},
      {R"({"x":[[[)", "EOF while parsing a list at line 1 column 9"},
      {R"({"x":{"a":)", "EOF while parsing a value at line 1 column 11"},
      {R"({"x":{"a")", "EOF while parsing an object at line 1 column 10"},
      {R"({"x":{)", "EOF while parsing an object at line 1 column 7"},
      {R"({"x":[1,)", "EOF while parsing a value at line 1 column 9"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(decode_error<Profile>(text), "Failed to read JSON: " + message) << text;
  }
}

// In {"account":"p","email_verified":true} the closing brace is column 37, where missing `status`
// is reported. In the repeated-key case the second "account" starts at column 16, so the error
// comes from the key alone. The array form's length error names 5 elements and lands on the
// closing bracket, column 14 for three values, while a sixth value fails at the comma after the
// fifth, column 22.
TEST(ProfileRecord, FaultsOfItsFields) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({})", "missing field `account` at line 1 column 2"},
      {R"({"account":"p","email_verified":true})", "missing field `status` at line 1 column 37"},
      {R"({"account":"p","email_verified":true,"status":"a","game_access":true,"entitlements":null})",
       "invalid type: null, expected a sequence at line 1 column 85"},
      {R"({"account":"p","email_verified":1})",
       "invalid type: integer `1`, expected a boolean at line 1 column 33"},
      {R"({"account":"p","email_verified":"true"})",
       "invalid type: string \"true\", expected a boolean at line 1 column 33"},
      {R"({"account":"p","account":"p"})", "duplicate field `account` at line 1 column 16"},
      // A repeated key fails before its value is looked at.
      {R"({"account":"p","account")", "duplicate field `account` at line 1 column 16"},
      {R"({"account":null})", "invalid type: null, expected a string at line 1 column 12"},
      {R"({"account":["p"]})", "invalid type: sequence, expected a string at line 1 column 12"},
      {R"({"account":{"p":1}})", "invalid type: map, expected a string at line 1 column 12"},
      {R"({"account":-0.0})",
       "invalid type: floating point `-0.0`, expected a string at line 1 column 12"},
      {R"({"account":"p","email_verified":true,"status":"a","game_access":true,"entitlements":[1]})",
       "invalid type: integer `1`, expected a string at line 1 column 86"},
      {"null", "invalid type: null, expected struct Profile at line 1 column 1"},
      {"\"player\"", "invalid type: string \"player\", expected struct Profile at line 1 column 1"},
      {"  true", "invalid type: boolean `true`, expected struct Profile at line 1 column 3"},
      {"[\"p\",true,\"a\"]",
       "invalid length 3, expected struct Profile with 5 elements at line 1 column 14"},
      {"[]", "invalid length 0, expected struct Profile with 5 elements at line 1 column 2"},
      {R"(["p",true,"a",true,[],1])", "trailing characters at line 1 column 22"},
      {"", "EOF while parsing a value at line 1 column 1"},
      {std::string(kProfile) + " x", "trailing characters at line 1 column 82"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(decode_error<Profile>(text), "Failed to read JSON: " + message) << text;
  }
}

// The array form may stop after four values, leaving entitlements empty, but a fifth value of null
// is a type error, not an absent one.
TEST(ProfileRecord, DecodesFromTheArrayForm) {
  EXPECT_EQ(decoded_ok<Profile>(R"(["player",true,"active",false])"), kPlayer);
  EXPECT_EQ(decoded_ok<Profile>(R"([ "player" , true , "active" , false , [ "beta" ] ])"),
            (Profile{"player", true, "active", false, {"beta"}}));
  EXPECT_EQ(decode_error<Profile>(R"(["player",true,"active",false,null])"),
            "Failed to read JSON: invalid type: null, expected a sequence at line 1 column 31");
}

// The array form lists the values in the same order as the object's keys.
TEST(TicketRecord, DecodesBothForms) {
  const Ticket ticket{"t-1", "play.example", 7000, "1.2.3"};
  EXPECT_EQ(decoded_ok<Ticket>(
                R"({"ticket":"t-1","host":"play.example","port":7000,"required_version":"1.2.3"})"),
            ticket);
  EXPECT_EQ(decoded_ok<Ticket>(R"(["t-1","play.example",7000,"1.2.3"])"), ticket);
}

// The port takes only integers from 0 to 65535. An integer outside that range is an "invalid
// value". A number with a fraction or exponent, or "-0", is a floating point "invalid type", shown
// as the double it read, so "7e3" appears as `7000.0`. Each value starts at column 33, after the
// 32-byte prefix ending in "port":.
TEST(TicketRecord, PortIsAnUnsigned16BitInteger) {
  const auto with_port = [](std::string port) {
    return R"({"ticket":"t","host":"h","port":)" + port + R"(,"required_version":""})";
  };
  EXPECT_EQ(decoded_ok<Ticket>(with_port("0")).port, 0);
  EXPECT_EQ(decoded_ok<Ticket>(with_port("65535")).port, 65535);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"65536", "invalid value: integer `65536`, expected u16"},
      {"-1", "invalid value: integer `-1`, expected u16"},
      {"18446744073709551615", "invalid value: integer `18446744073709551615`, expected u16"},
      {"7000.0", "invalid type: floating point `7000.0`, expected u16"},
      {"7e3", "invalid type: floating point `7000.0`, expected u16"},
      {"-0", "invalid type: floating point `-0.0`, expected u16"},
      {"0.5", "invalid type: floating point `0.5`, expected u16"},
      {"\"7000\"", "invalid type: string \"7000\", expected u16"},
      {"null", "invalid type: null, expected u16"},
      {"1e999", "number out of range"},
  };
  for (const auto& [port, message] : cases) {
    EXPECT_EQ(decode_error<Ticket>(with_port(port)),
              "Failed to read JSON: " + message + " at line 1 column 33")
        << port;
  }
  // The port ends where its number does; what follows it is the object's business.
  EXPECT_EQ(decode_error<Ticket>(with_port("1-2")),
            "Failed to read JSON: expected `,` or `}` at line 1 column 34");
  // In the array form the port's "1" sits at column 10, so the '-' at column 11 is judged by the
  // list, as column 34 was judged by the object.
  EXPECT_EQ(decode_error<Ticket>(R"(["t","h",1-2,"v"])"),
            "Failed to read JSON: expected `,` or `]` at line 1 column 11");
}

// Once all four fields are read, anything other than ']' is an error. A fifth value is "trailing
// characters" at its comma, column 15, and a comma before ']' is "trailing comma" at that same
// comma. Before the fourth field, a missing comma gives "expected `,` or `]`". A short array's
// length error lands on its closing bracket, column 11 for three values.
TEST(TicketRecord, FaultsOfItsForms) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{}", "missing field `ticket` at line 1 column 2"},
      {R"({"ticket":"t","host":"h","host":"h"})", "duplicate field `host` at line 1 column 26"},
      {"5", "invalid type: integer `5`, expected struct Ticket at line 1 column 1"},
      {"null", "invalid type: null, expected struct Ticket at line 1 column 1"},
      {R"(["t","h",1])",
       "invalid length 3, expected struct Ticket with 4 elements at line 1 column 11"},
      {R"(["t","h",1,"v","extra"])", "trailing characters at line 1 column 15"},
      {R"(["t","h",1,"v",])", "trailing comma at line 1 column 15"},
      {R"(["t","h",1,"v" x])", "trailing characters at line 1 column 16"},
      {R"(["t","h",1,"v")", "EOF while parsing a list at line 1 column 15"},
      {R"(["t","h",1,)", "EOF while parsing a value at line 1 column 12"},
      {R"(["t","h",])", "trailing comma at line 1 column 9"},
      {R"(["t","h" 1])", "expected `,` or `]` at line 1 column 10"},
      {R"(["t","h")", "EOF while parsing a list at line 1 column 9"},
      {R"([)", "EOF while parsing a list at line 1 column 2"},
      {R"({"ticket")", "EOF while parsing an object at line 1 column 10"},
      {R"({"ticket":)", "EOF while parsing a value at line 1 column 11"},
      {R"({"ticket":"t")", "EOF while parsing an object at line 1 column 14"},
      {R"({"ticket":"t",)", "EOF while parsing a value at line 1 column 15"},
      {R"({"ticket":"t",})", "trailing comma at line 1 column 14"},
      {R"({"ticket":"t" "host":"h"})", "expected `,` or `}` at line 1 column 15"},
      {R"({"ticket" "t"})", "expected `:` at line 1 column 11"},
      {R"({ticket:"t"})", "key must be a string at line 1 column 2"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(decode_error<Ticket>(text), "Failed to read JSON: " + message) << text;
  }
}

// What kWorldJson decodes to, field for field in the order of the array form.
const WorldInfo kWorld{"eu-1", "Aldmere", "EU", "pvp", false, "", 5000, 1234, true};
constexpr const char* kWorldJson =
    R"({"id":"eu-1","name":"Aldmere","region":"EU","ruleset":"pvp","maintenance":false,)"
    R"("required_version":"","max_population":5000,"population":1234,"online":true})";

// The array form nests three levels: an outer array of one element, the list, and each world's
// nine values. The unknown "total" is skipped, and the population fields take the full
// std::int64_t range.
TEST(WorldRecords, DecodeBothFormsAndTheAnswerWrapper) {
  EXPECT_EQ(decoded_ok<W>(std::string(R"({"worlds":[)") + kWorldJson + "]}"), W{{kWorld}});
  EXPECT_EQ(decoded_ok<W>(R"([[["eu-1","Aldmere","EU","pvp",false,"",5000,1234,true]]])"),
            W{{kWorld}});
  EXPECT_EQ(decoded_ok<W>(R"({"worlds":[],"total":0})"), W{});
  EXPECT_EQ(decoded_ok<W>(R"({"worlds":[{"id":"","name":"","region":"","ruleset":"",)"
                          R"("maintenance":true,"required_version":"",)"
                          R"("max_population":-9223372036854775808,)"
                          R"("population":9223372036854775807,"online":false}]})"),
            (W{{{"", "", "", "", true, "", std::numeric_limits<std::int64_t>::min(),
                 std::numeric_limits<std::int64_t>::max(), false}}}));
}

// A missing field is reported at the world's closing brace, and only the first absent one in field
// order is named. With "id" and "Online" given, `name` is reported, although `online` is also
// absent. world(all) has every field but "online": 12 bytes of prefix plus 123 bytes of fields put
// its brace at column 136.
TEST(WorldRecords, Faults) {
  const auto world = [](std::string fields) { return R"({"worlds":[{)" + fields + "}]}"; };
  const std::string all = R"("id":"e","name":"n","region":"r","ruleset":"s","maintenance":false,)"
                          R"("required_version":"v","max_population":1,"population":2)";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {world(all), "missing field `online` at line 1 column 136"},
      {world(R"("id":"e","name":"n","ruleset":"s")"), "missing field `region` at line 1 column 46"},
      {world(R"("id":"e","Online":true)"), "missing field `name` at line 1 column 35"},
      {world(R"("id":"e","id":"e")"), "duplicate field `id` at line 1 column 22"},
      {world(R"("required_version":null)"),
       "invalid type: null, expected a string at line 1 column 32"},
      {world(R"("maintenance":"false")"),
       "invalid type: string \"false\", expected a boolean at line 1 column 27"},
      {world(R"("population":9223372036854775808)"),
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 26"},
      {world(R"("population":12.0)"),
       "invalid type: floating point `12.0`, expected i64 at line 1 column 26"},
      {world(R"("population":-0)"),
       "invalid type: floating point `-0.0`, expected i64 at line 1 column 26"},
      {R"([[["e","n","r","s",false,"v",1,2]]])",
       "invalid length 8, expected struct WorldInfo with 9 elements at line 1 column 33"},
      {R"([[["e","n","r","s",false,"v",1,2,true,0]]])", "trailing characters at line 1 column 38"},
      {"[]", "invalid length 0, expected struct W with 1 element at line 1 column 2"},
      {"[[],[]]", "trailing characters at line 1 column 4"},
      {"null", "invalid type: null, expected struct W at line 1 column 1"},
      {R"({"worlds":null})", "invalid type: null, expected a sequence at line 1 column 11"},
      {R"({"worlds":[null]})", "invalid type: null, expected struct WorldInfo at line 1 column 12"},
      {R"({"worlds":{}})", "invalid type: map, expected a sequence at line 1 column 11"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(decode_error<W>(text), "Failed to read JSON: " + message) << text;
  }
}

// Twelve posts with ts from -5 to 6 check that order is kept and that negative integers are read;
// the unknown "more" member is skipped.
TEST(NewsRecords, DecodeEveryItemInOrder) {
  std::string text = R"({"posts":[)";
  N expected;
  for (int i = 0; i < 12; ++i) {
    if (i)
      text += ',';
    const std::string title = "Patch " + std::to_string(i);
    text +=
        R"({"title":")" + title + R"(","body":"Line\nbreak","ts":)" + std::to_string(i - 5) + "}";
    expected.posts.push_back({title, "Line\nbreak", i - 5});
  }
  text += R"(],"more":{"cursor":null}})";
  EXPECT_EQ(decoded_ok<N>(text), expected);
  EXPECT_EQ(decoded_ok<N>(R"({"posts":[]})"), N{});
  EXPECT_EQ(decoded_ok<N>(R"([[["t","b",-1]]])"), (N{{{"t", "b", -1}}}));
}

// Two complete posts come first, so the third post's missing "body" is reported at that post's own
// closing brace.
TEST(NewsRecords, Faults) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"posts":[{"title":"a","body":"b","ts":1},{"title":"a","body":"b","ts":2},{"title":"c","ts":3}]})",
       "missing field `body` at line 1 column 94"},
      {R"({"posts":[null]})", "invalid type: null, expected struct NewsPost at line 1 column 11"},
      {R"({"posts":null})", "invalid type: null, expected a sequence at line 1 column 10"},
      {R"({"posts":[["t","b"]]})",
       "invalid length 2, expected struct NewsPost with 3 elements at line 1 column 19"},
      {R"({"posts":[["t","b",1.5]]})",
       "invalid type: floating point `1.5`, expected i64 at line 1 column 20"},
      {R"({"posts":[],"posts":[]})", "duplicate field `posts` at line 1 column 13"},
      {"{}", "missing field `posts` at line 1 column 2"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(decode_error<N>(text), "Failed to read JSON: " + message) << text;
  }
}

// One digest string reused for both manifest files.
constexpr const char* kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// Files may mix the object and array forms. The JSON "data\\a.pak" decodes to one backslash, and
// size takes the full std::uint64_t range. launcher_version and launcher_sha256 read as
// std::nullopt when absent or null.
TEST(ManifestRecord, DecodesWithAndWithoutTheLauncherOffer) {
  const std::string files = std::string(R"([{"path":"bin/dorvantelm","sha256":")") + kDigest +
                            R"(","size":18446744073709551615,"mode":"0755"},["data\\a.pak",")" +
                            kDigest + R"(",0]])";
  const Manifest base{
      "1.4.0",
      "/files/1.4.0",
      {{"bin/dorvantelm", kDigest, 18446744073709551615u}, {"data\\a.pak", kDigest, 0}},
      std::nullopt,
      std::nullopt};
  const std::string object = R"({"version":"1.4.0","base":"/files/1.4.0","files":)" + files;
  EXPECT_EQ(decoded_ok<Manifest>(object + "}"), base);
  EXPECT_EQ(decoded_ok<Manifest>(object + R"(,"launcher_version":null,"launcher_sha256":null})"),
            base);

  // Given strings are kept as they are, even an empty one, and keys may come in either order.
  Manifest offer = base;
  offer.launcher_version = "";
  offer.launcher_sha256 = "ABC";
  EXPECT_EQ(decoded_ok<Manifest>(object + R"(,"launcher_sha256":"ABC","launcher_version":""})"),
            offer);

  const std::string array = R"(["1.4.0","/files/1.4.0",)" + files;
  EXPECT_EQ(decoded_ok<Manifest>(array + "]"), base);
  // In the array form the two launcher values may be dropped from the end or given as null.
  offer.launcher_version = "2.0";
  offer.launcher_sha256 = std::nullopt;
  EXPECT_EQ(decoded_ok<Manifest>(array + R"(,"2.0"])"), offer);
  EXPECT_EQ(decoded_ok<Manifest>(array + R"(,"2.0",null])"), offer);
  EXPECT_EQ(decoded_ok<Manifest>(R"({"version":"v","base":"b","files":[]})"),
            (Manifest{"v", "b", {}, std::nullopt, std::nullopt}));
}

// A negative size is an "invalid value", but 18446744073709551616 is one past the std::uint64_t
// maximum and was already read as a double, so it is an "invalid type". A null launcher_version
// still counts as present, so repeating that key is a duplicate.
TEST(ManifestRecord, Faults) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{}", "missing field `version` at line 1 column 2"},
      {R"({"version":"v","files":[]})", "missing field `base` at line 1 column 26"},
      {R"({"version":"v","base":"b"})", "missing field `files` at line 1 column 26"},
      {R"({"version":"v","base":"b","files":null})",
       "invalid type: null, expected a sequence at line 1 column 35"},
      {R"({"version":"v","base":"b","files":[null]})",
       "invalid type: null, expected struct ManifestFile at line 1 column 36"},
      {R"({"version":"v","base":"b","files":["x"]})",
       "invalid type: string \"x\", expected struct ManifestFile at line 1 column 36"},
      {R"({"version":"v","base":"b","files":[{"path":"p"}]})",
       "missing field `sha256` at line 1 column 47"},
      {R"({"version":"v","base":"b","files":[["p","d"]]})",
       "invalid length 2, expected struct ManifestFile with 3 elements at line 1 column 44"},
      {R"({"launcher_version":null,"launcher_version":"1"})",
       "duplicate field `launcher_version` at line 1 column 26"},
      {R"(["v","b"])",
       "invalid length 2, expected struct Manifest with 5 elements at line 1 column 9"},
      {R"(["v","b",[],"l","s",6])", "trailing characters at line 1 column 20"},
      {R"({"version":"v","base":"b","files":[["p","d",-1]]})",
       "invalid value: integer `-1`, expected u64 at line 1 column 45"},
      {R"({"version":"v","base":"b","files":[["p","d",1.5]]})",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 45"},
      {R"({"version":"v","base":"b","files":[["p","d",18446744073709551616]]})",
       "invalid type: floating point `18446744073709551616.0`, expected u64 at line 1 column 45"},
      {R"({"version":"v","base":"b","files":[],"launcher_version":7})",
       "invalid type: integer `7`, expected a string at line 1 column 57"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(decode_error<Manifest>(text), "Failed to read JSON: " + message) << text;
  }
}

TEST(RecordMessages, ShowStringsWithTheirNonPrintingCharactersEscaped) {
  EXPECT_EQ(decode_error<Ticket>("\"a\\\"b\\\\c\\n\\u0007\\u200b\xc3\xa9\""),
            "Failed to read JSON: invalid type: string \"a\\\"b\\\\c\\n\\u{7}\\u{200b}\xc3\xa9\", "
            "expected struct Ticket at line 1 column 1");
}

}  // namespace
}  // namespace dorva
