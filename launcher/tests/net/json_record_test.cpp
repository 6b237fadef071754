/*
 * Checks that a JsonRecord specialization with per-field defaults fills only the fields the input
 * leaves out, in both the object form and the array form. Prefs declares four fields, each with a
 * default lambda. default_folder counts its calls in folder_defaults_made, so a test can see when
 * that default was computed. decode_prefs wraps text in a StringSource and calls decode_json.
 */
#include "net/json_record.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace dorva {
namespace {

// A record whose fields all have defaults computed when they are needed, like the settings.
struct Prefs {
  std::string folder;
  bool remember = false;
  std::string account;
  std::string last_world;
  bool operator==(const Prefs&) const = default;
};

// Global, so the test must reset it before counting.
int folder_defaults_made = 0;

std::string default_folder() {
  ++folder_defaults_made;
  return "/home/player/.local/share/game";
}

}  // namespace

// The order of fields gives the positions of the array form, and name is the struct name used in
// type errors such as "expected struct Prefs".
template <>
struct JsonRecord<Prefs> {
  static constexpr std::string_view name = "Prefs";
  static constexpr auto fields = std::tuple{
      json_field("folder", &Prefs::folder, [] { return default_folder(); }),
      json_field("remember", &Prefs::remember, [] { return true; }),
      json_field("account", &Prefs::account, [] { return std::string(); }),
      json_field("last_world", &Prefs::last_world, [] { return std::string(); }),
  };
};

namespace {

std::expected<Prefs, std::string> decode_prefs(std::string text) {
  StringSource source(std::move(text));
  return decode_json<Prefs>(source);
}

// The counter moves only when "folder" is absent: 1 after the first decode, still 1 when "folder"
// is given and the unknown "extra" is skipped, and 2 after "{}".
TEST(JsonRecordDefaults, AreComputedOnlyForWhatDidNotCome) {
  folder_defaults_made = 0;
  EXPECT_EQ(decode_prefs(R"({"remember":false})"),
            (Prefs{"/home/player/.local/share/game", false, "", ""}));
  EXPECT_EQ(folder_defaults_made, 1);
  EXPECT_EQ(decode_prefs(R"({"folder":"/games","account":"player","extra":[{}]})"),
            (Prefs{"/games", true, "player", ""}));
  EXPECT_EQ(folder_defaults_made, 1);
  EXPECT_EQ(decode_prefs("{}"), (Prefs{"/home/player/.local/share/game", true, "", ""}));
  EXPECT_EQ(folder_defaults_made, 2);
}

TEST(JsonRecordDefaults, TrailingValuesOfTheArrayFormMayBeLeftOut) {
  EXPECT_EQ(decode_prefs(R"(["/games",false])"), (Prefs{"/games", false, "", ""}));
  EXPECT_EQ(decode_prefs("[]"), (Prefs{"/home/player/.local/share/game", true, "", ""}));
  EXPECT_EQ(decode_prefs(R"(["/games",false,"player","eu-1"])"),
            (Prefs{"/games", false, "player", "eu-1"}));
}

// A present value of the wrong type, or a repeated key, is an error rather than a cause to use the
// default. A fifth array element fails at column 24, the comma after the fourth.
TEST(JsonRecordDefaults, ADefaultDoesNotCoverAWrongValue) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"account":null})", "invalid type: null, expected a string at line 1 column 12"},
      {R"({"remember":"yes"})",
       "invalid type: string \"yes\", expected a boolean at line 1 column 13"},
      {R"({"account":"a","account":"a"})", "duplicate field `account` at line 1 column 16"},
      {R"(["/games",false,"a","b","c"])", "trailing characters at line 1 column 24"},
      {R"(["/games",null])", "invalid type: null, expected a boolean at line 1 column 11"},
      {R"({"account":"a"} x)", "trailing characters at line 1 column 17"},
      {"7", "invalid type: integer `7`, expected struct Prefs at line 1 column 1"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(decode_prefs(text), std::unexpected(message)) << text;
  }
}

}  // namespace
}  // namespace dorva
