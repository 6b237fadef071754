/*
 * Checks the JSON reader and writer through JsonValue. Each malformed input must end in one exact
 * message with a line and column counted from 1. Numbers must land in the unsigned, signed or
 * double alternative, and compact output must read back unchanged. The parameterized suite feeds
 * ErrorCase pairs through decode_error, and the other tests go through decode_both_ways and
 * to_compact_json. Later tests push input past JsonReader::kBufferSize and past the nesting limit,
 * and through FailingSource, a ByteSource whose reads run out and then fail, to show how read
 * failures are reported.
 */
#include "net/json_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "net/decode.h"
#include "net/decode_both_ways.h"
#include "net/json_value.h"
#include "net/records.h"

namespace dorva {
namespace {

using testing::decode_both_ways;
using testing::decode_error;

// One malformed input and the message expected after the common prefix; columns in the messages
// count bytes, not characters.
struct ErrorCase {
  std::string input;
  std::string message;  // after "Failed to read JSON: "
};

class JsonSyntaxErrors : public ::testing::TestWithParam<ErrorCase> {};

// JsonValue takes any well-formed value, so each failure here comes from the grammar alone and not
// from a record's field rules.
TEST_P(JsonSyntaxErrors, EndWithTheirMessageAndPosition) {
  EXPECT_EQ(decode_error<JsonValue>(GetParam().input),
            "Failed to read JSON: " + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Structure, JsonSyntaxErrors,
    ::testing::Values(ErrorCase{"", "EOF while parsing a value at line 1 column 1"},
                      ErrorCase{"  \n ", "EOF while parsing a value at line 2 column 2"},
                      ErrorCase{"x", "expected value at line 1 column 1"},
                      ErrorCase{"\x01", "expected value at line 1 column 1"},
                      ErrorCase{"[\n1,\n  x]", "expected value at line 3 column 3"},
                      ErrorCase{"1 2", "trailing characters at line 1 column 3"},
                      ErrorCase{"[1]x", "trailing characters at line 1 column 4"},
                      ErrorCase{"{\"a\":1}\n\n }", "trailing characters at line 3 column 2"},
                      ErrorCase{"[", "EOF while parsing a list at line 1 column 2"},
                      ErrorCase{"[1", "EOF while parsing a list at line 1 column 3"},
                      ErrorCase{"[1,", "EOF while parsing a value at line 1 column 4"},
                      ErrorCase{"[1,]", "trailing comma at line 1 column 3"},
                      ErrorCase{"[1 2]", "expected `,` or `]` at line 1 column 4"},
                      ErrorCase{"[,1]", "expected value at line 1 column 2"},
                      ErrorCase{"{", "EOF while parsing an object at line 1 column 2"},
                      ErrorCase{"{\"a\"", "EOF while parsing an object at line 1 column 5"},
                      ErrorCase{"{\"a\":", "EOF while parsing a value at line 1 column 6"},
                      ErrorCase{"{\"a\":1", "EOF while parsing an object at line 1 column 7"},
                      ErrorCase{"{\"a\":1,", "EOF while parsing a value at line 1 column 8"},
                      ErrorCase{"{1:2}", "key must be a string at line 1 column 2"},
                      ErrorCase{"{\"a\":1,2:3}", "key must be a string at line 1 column 8"},
                      ErrorCase{"{\"a\" 1}", "expected `:` at line 1 column 6"},
                      ErrorCase{"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
                      ErrorCase{"{\"a\":1,}", "trailing comma at line 1 column 7"},
                      ErrorCase{"{\"a\":}", "expected value at line 1 column 6"}));

INSTANTIATE_TEST_SUITE_P(
    Tokens, JsonSyntaxErrors,
    ::testing::Values(
        ErrorCase{"\"abc", "EOF while parsing a string at line 1 column 5"},
        ErrorCase{"\"ab\\", "EOF while parsing a string at line 1 column 5"},
        ErrorCase{"\"a\\x\"", "invalid escape at line 1 column 4"},
        ErrorCase{"\"\\u12G4\"", "invalid escape at line 1 column 6"},
        ErrorCase{"\"\\uD800\"", "lone leading surrogate in hex escape at line 1 column 2"},
        ErrorCase{"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 2"},
        ErrorCase{"\"\\uD800\\n\"", "lone leading surrogate in hex escape at line 1 column 2"},
        ErrorCase{"\"\\uDC00\"", "lone trailing surrogate in hex escape at line 1 column 2"},
        ErrorCase{"\"a\x01\"",
                  "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
                  "column 3"},
        ErrorCase{"\"a\nb\"",
                  "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
                  "column 3"},
        ErrorCase{"\"\xff\"", "invalid unicode code point at line 1 column 2"},
        ErrorCase{"\"\xc0\x80\"", "invalid unicode code point at line 1 column 2"},
        ErrorCase{"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 3"},
        ErrorCase{"\"\xf4\x90\x80\x80\"", "invalid unicode code point at line 1 column 3"},
        ErrorCase{"\"\xe2\x82\"", "invalid unicode code point at line 1 column 4"},
        ErrorCase{"\"\xe2\x82", "EOF while parsing a string at line 1 column 4"},
        ErrorCase{"01", "invalid number at line 1 column 2"},
        ErrorCase{"-", "EOF while parsing a value at line 1 column 2"},
        ErrorCase{"-x", "invalid number at line 1 column 2"},
        ErrorCase{"1.", "EOF while parsing a value at line 1 column 3"},
        ErrorCase{"[1.]", "invalid number at line 1 column 4"},
        ErrorCase{"1e", "EOF while parsing a value at line 1 column 3"},
        ErrorCase{"1e+]", "invalid number at line 1 column 4"},
        ErrorCase{".5", "expected value at line 1 column 1"},
        // A number ends where its grammar ends; what follows is judged as what follows a value.
        ErrorCase{"5-", "trailing characters at line 1 column 2"},
        ErrorCase{"0+", "trailing characters at line 1 column 2"},
        ErrorCase{"-0-", "trailing characters at line 1 column 3"},
        ErrorCase{"1.5.3", "trailing characters at line 1 column 4"},
        ErrorCase{"2e5e", "trailing characters at line 1 column 4"},
        ErrorCase{"[1-2]", "expected `,` or `]` at line 1 column 3"},
        ErrorCase{"[1.5+1]", "expected `,` or `]` at line 1 column 5"},
        ErrorCase{"[0E1.5]", "expected `,` or `]` at line 1 column 5"},
        ErrorCase{"{\"a\":1-2}", "expected `,` or `}` at line 1 column 7"},
        ErrorCase{"{\"a\":-7e-1.}", "expected `,` or `}` at line 1 column 11"},
        ErrorCase{"[12345678901234567890123-]", "expected `,` or `]` at line 1 column 25"},
        ErrorCase{"1e400", "number out of range at line 1 column 1"},
        ErrorCase{"[0, -1.5e309]", "number out of range at line 1 column 5"},
        ErrorCase{"tru", "EOF while parsing a value at line 1 column 4"},
        ErrorCase{"trux", "invalid literal at line 1 column 4"},
        ErrorCase{"nul", "EOF while parsing a value at line 1 column 4"},
        ErrorCase{"[falsy]", "invalid literal at line 1 column 6"},
        ErrorCase{"nulll", "trailing characters at line 1 column 5"}));

// A non-negative integer within range goes to std::uint64_t, a negative one within range to
// std::int64_t, anything else to double; in these cases a fraction, an exponent or "-0" gives
// double. Range is judged on the whole value: "1e-400" underflows to 0.0 without error, and a
// 401-digit mantissa with e-390 reads as 1e10.
TEST(JsonValue, NumbersAreSortedIntoUnsignedSignedAndDouble) {
  struct Case {
    std::string input;
    JsonValue expected;
  };
  const std::vector<Case> cases = {
      {"0", {std::uint64_t{0}}},
      {"18446744073709551615", {std::uint64_t{18446744073709551615u}}},
      {"18446744073709551616", {18446744073709551616.0}},
      {"-1", {std::int64_t{-1}}},
      {"-9223372036854775808", {std::numeric_limits<std::int64_t>::min()}},
      {"-9223372036854775809", {-9223372036854775809.0}},
      {"-0", {-0.0}},
      {"8080.0", {8080.0}},
      {"1e3", {1000.0}},
      {"1E-2", {0.01}},
      {"-2.5e+1", {-25.0}},
      {"1e-400", {0.0}},
      {std::string("1").append(400, '0') + "e-390", {1e10}},
  };
  for (const auto& c : cases) {
    const auto decoded = decode_both_ways<JsonValue>(c.input);
    ASSERT_TRUE(decoded) << c.input << ": " << decoded.error();
    // The index check pins the kind separately from the equality check below.
    EXPECT_EQ(decoded->value.index(), c.expected.value.index()) << c.input;
    EXPECT_TRUE(*decoded == c.expected) << c.input << " gave " << to_compact_json(*decoded);
  }
  // -0 keeps its sign.
  EXPECT_TRUE(std::signbit(std::get<double>(decode_both_ways<JsonValue>("-0")->value)));
  // "-1e-999" underflows to zero and, like "-0", keeps the negative sign.
  EXPECT_TRUE(std::signbit(std::get<double>(decode_both_ways<JsonValue>("-1e-999")->value)));
}

TEST(JsonValue, ReadsEveryKindAndWritesItBackCompactly) {
  struct Case {
    std::string input;
    std::string compact;
  };
  const std::vector<Case> cases = {
      {" null ", "null"},
      {"true", "true"},
      {"\r\n\tfalse\n", "false"},
      {"[ 1 , -2 , 2.5 , 1e21 , 18446744073709551616 ]", "[1,-2,2.5,1e+21,18446744073709551616.0]"},
      {"-0", "-0.0"},
      {"[]", "[]"},
      {"{}", "{}"},
      {"{\"b\" : 1 , \"a\" : [true, null, {}], \"c\": {\"d\": []}}",
       "{\"b\":1,\"a\":[true,null,{}],\"c\":{\"d\":[]}}"},
      {R"("\u0041\u00e9\ud83d\ude00\/\b\f\n\r\t\"\\")",
       "\"A\xc3\xa9\xf0\x9f\x98\x80/\\b\\f\\n\\r\\t\\\"\\\\\""},
      {"\"\\u0000\\u001F\\u007f\"", "\"\\u0000\\u001f\x7f\""},
      {"\"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xae\"",
       "\"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xae\""},
      // A repeated key keeps its first place and takes the last value.
      {"{\"a\":1,\"b\":2,\"a\":{\"x\":3}}", "{\"a\":{\"x\":3},\"b\":2}"},
  };
  for (const auto& c : cases) {
    const auto decoded = decode_both_ways<JsonValue>(c.input);
    ASSERT_TRUE(decoded) << c.input << ": " << decoded.error();
    EXPECT_EQ(to_compact_json(*decoded), c.compact) << c.input;
  }
}

// Two rounds give the same 100 keys. The second round's values, 1000 + i, must replace the
// first's, so "k42" reads 1042, while members stay at their first places, k0 first and k99 last.
TEST(JsonValue, RepeatedKeysInALargeObjectKeepOneMemberEach) {
  std::string text = "{";
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 100; ++i)
      text += "\"k" + std::to_string(i) + "\":" + std::to_string(round * 1000 + i) + ",";
  }
  // Turns the comma left after the last member into the closing brace.
  text.back() = '}';
  const auto decoded = decode_both_ways<JsonValue>(text);
  ASSERT_TRUE(decoded) << decoded.error();
  const auto& object = std::get<JsonValue::Object>(decoded->value);
  ASSERT_EQ(object.size(), 100u);
  EXPECT_EQ(object[0].first, "k0");
  EXPECT_EQ(object[99].first, "k99");
  EXPECT_TRUE(*decoded->get("k42") == JsonValue{std::uint64_t{1042}});
}

// get matches keys byte for byte, so "Error" misses, and on an array it returns null even when an
// element equals the key.
TEST(JsonValue, GetFindsAKeyOfAnObjectOnly) {
  const auto object = decode_both_ways<JsonValue>(R"({"error":"Bad password","code":7})");
  ASSERT_TRUE(object);
  ASSERT_NE(object->get("error"), nullptr);
  EXPECT_TRUE(*object->get("error") == JsonValue{std::string("Bad password")});
  EXPECT_EQ(object->get("Error"), nullptr);
  EXPECT_EQ(object->get("missing"), nullptr);

  const auto array = decode_both_ways<JsonValue>(R"(["error"])");
  ASSERT_TRUE(array);
  EXPECT_EQ(array->get("error"), nullptr);
}

TEST(JsonWriter, EscapesExactlyQuotesBackslashesAndControlCharacters) {
  struct Case {
    std::string text;
    std::string json;
  };
  const std::vector<Case> cases = {
      {"", "\"\""},
      {"plain text", "\"plain text\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string("\x00\x01\x1b\x1f", 4), "\"\\u0000\\u0001\\u001b\\u001f\""},
      {"/home/player \x7f caf\xc3\xa9 \xf0\x9f\x98\x80",
       "\"/home/player \x7f caf\xc3\xa9 \xf0\x9f\x98\x80\""},
  };
  for (const auto& c : cases) {
    std::string out = "prefix:";
    append_json_string(out, c.text);
    EXPECT_EQ(out, "prefix:" + c.json);
    // What is written reads back as the same text.
    const auto back = decode_both_ways<JsonValue>(c.json);
    ASSERT_TRUE(back) << back.error();
    EXPECT_TRUE(*back == JsonValue{c.text});
  }
}

// Integers are written without a point, and doubles with an integral value get ".0" so that they
// read back as doubles. Infinity, which JSON cannot hold, is written as null.
TEST(JsonWriter, WritesNumbersSoThatTheyReadBackAsTheSameKind) {
  const JsonValue value{JsonValue::Array{
      {std::uint64_t{18446744073709551615u}},
      {std::numeric_limits<std::int64_t>::min()},
      {0.1},
      {-0.0},
      {5.0},
      {1e300},
      {std::numeric_limits<double>::infinity()},
  }};
  const std::string json = to_compact_json(value);
  EXPECT_EQ(json, "[18446744073709551615,-9223372036854775808,0.1,-0.0,5.0,1e+300,null]");
}

// 127 nested arrays decode, and the 128th opening bracket is refused at its own column, 128. Each
// "{\"a\":" is 5 bytes, so the 128th object starts at column 127 * 5 + 1 = 636.
TEST(JsonDepth, LimitCountsTheLevelsBeingDecoded) {
  const auto nested = [](int levels) {
    return std::string(levels, '[') + std::string(levels, ']');
  };
  EXPECT_TRUE(decode_both_ways<JsonValue>(nested(127)));
  EXPECT_EQ(decode_error<JsonValue>(nested(128)),
            "Failed to read JSON: recursion limit exceeded at line 1 column 128");

  std::string objects;
  for (int i = 0; i < 128; ++i)
    objects += "{\"a\":";
  EXPECT_EQ(decode_error<JsonValue>(objects),
            "Failed to read JSON: recursion limit exceeded at line 1 column 636");
}

TEST(JsonChunks, StringsEscapesAndNumbersAcrossBufferBoundaries) {
  // Put every kind of multi-byte token across the 64 KiB buffer edge, at each offset.
  for (std::size_t shift = 0; shift < 8; ++shift) {
    // Counting the 2 bytes of "[\"" before the filler, the text after it starts at byte
    // kBufferSize - 4 + shift of the input, byte kBufferSize - 4 at shift 0.
    const std::string filler(JsonReader::kBufferSize - 6 + shift, 'a');
    const std::string text =
        "[\"" + filler + "\\u00e9\xe2\x80\x94\\ud83d\\ude00\\n\", 12345678901, -1.25e-3]";
    const auto decoded = decode_both_ways<JsonValue>(text);
    ASSERT_TRUE(decoded) << decoded.error();
    const auto& array = std::get<JsonValue::Array>(decoded->value);
    ASSERT_EQ(array.size(), 3u);
    EXPECT_TRUE(array[0] == JsonValue{filler + "\xc3\xa9\xe2\x80\x94\xf0\x9f\x98\x80\n"});
    EXPECT_TRUE(array[1] == JsonValue{std::uint64_t{12345678901}});
    EXPECT_TRUE(array[2] == JsonValue{-1.25e-3});
  }
}

TEST(JsonChunks, PositionsCountOnAcrossBuffers) {
  std::string text = "[";
  for (int i = 0; i < 40000; ++i)
    text += "1,";
  text += "\n  x]";
  EXPECT_EQ(decode_error<JsonValue>(text),
            "Failed to read JSON: expected value at line 2 column 3");
  text = std::string("[").append(100000, ' ') + "?]";
  EXPECT_EQ(decode_error<JsonValue>(text),
            "Failed to read JSON: expected value at line 1 column 100002");
}

// The long integer is reported at its first byte, while the fraction with 10,000 zeros decodes,
// since a tiny value is no range error. The truncated body has 18 bytes, so its EOF lands on
// column 19.
TEST(JsonHostileInput, EndsInAMessage) {
  // A number with 10,000 digits.
  EXPECT_EQ(decode_error<JsonValue>(std::string("1").append(10000, '0')),
            "Failed to read JSON: number out of range at line 1 column 1");
  EXPECT_TRUE(decode_both_ways<JsonValue>("0." + std::string(10000, '0') + "1"));
  // Deep nesting that is decoded, not skipped, stops at the limit instead of the stack.
  EXPECT_EQ(decode_error<JsonValue>(std::string(1'000'000, '[')),
            "Failed to read JSON: recursion limit exceeded at line 1 column 128");
  // A truncated body.
  EXPECT_EQ(decode_error<JsonValue>(R"({"error":"Bad pass)"),
            "Failed to read JSON: EOF while parsing a string at line 1 column 19");
}

// Hands out its chunks, then fails.
class FailingSource final : public ByteSource {
 public:
  FailingSource(std::deque<std::string> chunks, ReadError error)
      : chunks_(std::move(chunks)), error_(std::move(error)) {}
  // Each call hands out the next chunk whole and returns its length; once the chunks run out,
  // every further call returns error_.
  std::expected<std::size_t, ReadError> read(std::span<char> buffer) override {
    if (chunks_.empty())
      return std::unexpected(error_);
    const std::string chunk = std::move(chunks_.front());
    chunks_.pop_front();
    std::copy(chunk.begin(), chunk.end(), buffer.begin());
    return chunk.size();
  }

 private:
  std::deque<std::string> chunks_;
  ReadError error_;
};

// The read fails in the middle of a string. With the ReadError flag true, the message is the
// error's own text, with no "Failed to read JSON: " prefix and no position.
TEST(JsonReadFailure, ATimeOutGivesItsDescriptionAlone) {
  FailingSource body({R"({"account":"pla)", R"(yer",)"},
                     {"Operation timed out after 30000 ms", true});
  const auto decoded = decode_answer<Profile>(body);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error(), "Operation timed out after 30000 ms");
}

// With the flag false, the error's text gets the usual prefix, but still no line and column.
TEST(JsonReadFailure, AnyOtherFailureGivesThePrefixWithoutPosition) {
  FailingSource body({"[1,2"}, {"Connection reset by peer", false});
  const auto decoded = decode_answer<JsonValue>(body);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error(), "Failed to read JSON: Connection reset by peer");
}

// The first chunk holds the whole value and the second only a newline, so the failing third read
// comes after the value; the message shows the decoder reads on until the source ends rather than
// stopping at the closing brace.
TEST(JsonReadFailure, TheBodyIsReadToItsEnd) {
  // The value is complete; the failure comes while checking what follows it.
  FailingSource body({"{\"a\":1}", "\n"}, {"Connection reset by peer", false});
  const auto decoded = decode_answer<JsonValue>(body);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error(), "Failed to read JSON: Connection reset by peer");
}

}  // namespace
}  // namespace dorva
