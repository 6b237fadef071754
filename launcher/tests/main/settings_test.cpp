/*
 * Checks where the settings live and what the defaults are, for each mix of XDG_CONFIG_HOME,
 * XDG_DATA_HOME and HOME. It reads and writes the settings file inside a temporary folder that the
 * XDG variables point at, and restores the environment when each test ends. The decoding cases run
 * each text both through load_settings from a file and through decode_settings directly, so the
 * two must agree. Saving is checked for its exact layout, its escapes, replacing the whole file,
 * file modes, links and leftover files. The API base and the running version come from the
 * environment or from text built into the program.
 */
#include "main/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "main/scoped_env.h"
#include "support/temp_dir.h"

namespace dorva {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

// A nullopt field unsets that variable for the case; the two strings are the expected settings
// path and install dir.
struct PathCase {
  std::optional<std::string> xdg_config_home, xdg_data_home, home;
  std::string settings_path, install_dir;
};

class SettingsPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(SettingsPaths, FollowTheEnvironment) {
  const PathCase& c = GetParam();
  ScopedEnv env{
      {"XDG_CONFIG_HOME", c.xdg_config_home}, {"XDG_DATA_HOME", c.xdg_data_home}, {"HOME", c.home}};
  EXPECT_EQ(settings_path().string(), c.settings_path);
  const LauncherSettings defaults = default_settings();
  EXPECT_EQ(defaults.install_dir, c.install_dir);
  EXPECT_TRUE(defaults.remember);
  EXPECT_EQ(defaults.account, "");
  EXPECT_EQ(defaults.last_world, "");
}

// Traces: with both XDG variables unset, both paths come from HOME; a data home ending in a slash
// still gives a single slash before dorvantelm; and a HOME that is not UTF-8, with no XDG values,
// falls back to "./" paths, the same as an unset HOME.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsPaths,
    ::testing::Values(PathCase{std::nullopt, std::nullopt, "/home/player",
                               "/home/player/.config/dorvantelm/launcher.json",
                               "/home/player/.local/share/dorvantelm/game"},
                      PathCase{"/xdg/config", "/xdg/data/", "/home/player",
                               "/xdg/config/dorvantelm/launcher.json", "/xdg/data/dorvantelm/game"},
                      // An empty value is a value: paths relative to the working directory.
                      PathCase{"", "", "/home/player", "dorvantelm/launcher.json",
                               "dorvantelm/game"},
                      PathCase{std::nullopt, std::nullopt, std::nullopt,
                               "./dorvantelm/launcher.json", "./dorvantelm/game"},
                      // Values that are not UTF-8 count as unset.
                      PathCase{"/bad\xff", "/bad\xfe", "/home/player",
                               "/home/player/.config/dorvantelm/launcher.json",
                               "/home/player/.local/share/dorvantelm/game"},
                      PathCase{std::nullopt, std::nullopt, "/home/\xc3",
                               "./dorvantelm/launcher.json", "./dorvantelm/game"}));

// Settings files against a temporary configuration folder.
class SettingsFile : public ::testing::Test {
 protected:
  fs::path file() const { return dir_ / "config" / "dorvantelm" / "launcher.json"; }
  LauncherSettings defaults() const { return default_settings(); }

  // dir_ is declared before env_ because env_'s initializer reads dir_, and members are built in
  // declaration order.
  TempDir dir_;
  ScopedEnv env_{{"XDG_CONFIG_HOME", (dir_ / "config").string()},
                 {"XDG_DATA_HOME", (dir_ / "data").string()}};
};

TEST_F(SettingsFile, MissingFileGivesTheDefaultsAndWritesNothing) {
  EXPECT_EQ(load_settings(), defaults());
  // Loading must not create the config folder when the file is missing.
  EXPECT_FALSE(fs::exists(dir_ / "config"));
}

struct DecodeCase {
  const char* name;
  std::string text;
  bool accepted;
  // What the file changes from the defaults, when accepted.
  std::function<void(LauncherSettings&)> change = [](LauncherSettings&) {};
};

class SettingsDecoding : public SettingsFile, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(SettingsDecoding, ReadsTheFileOrFallsBackToTheDefaults) {
  const DecodeCase& c = GetParam();
  LauncherSettings expected = defaults();
  if (c.accepted)
    c.change(expected);
  // A rejected text must load as the defaults, not as a partly applied file.
  write_file(file(), c.text);
  EXPECT_EQ(load_settings(), expected);
  EXPECT_EQ(decode_settings(c.text).has_value(), c.accepted);
}

// The accepted forms are an object with any of the four keys, where unknown keys are skipped, or
// an array of at most four values in the order install dir, remember, account, last world. For
// example, [false] fails because its first slot must be a string. A null, a duplicate key, a wrong
// type, a fifth element or any text after the value makes the whole file fall back to the
// defaults.
const DecodeCase decode_cases[] = {
    {"full_object",
     R"({"install_dir": "/games/dv", "remember": false, "account": "alice", "last_world": "eu-1"})",
     true,
     [](auto& s) {
       s = {"/games/dv", false, "alice", "eu-1"};
     }},
    {"only_remember", R"({"remember": false})", true, [](auto& s) { s.remember = false; }},
    {"empty_object", "{}", true},
    {"unknown_keys_skipped",
     R"({"window": {"w": [1, 2.5, {"x": null}]}, "account": "bob", "extra": [true, "s"]})", true,
     [](auto& s) { s.account = "bob"; }},
    {"white_space_around", " \t\r\n{\"account\": \"bob\"}\n\n  ", true,
     [](auto& s) { s.account = "bob"; }},
    {"array_two_values", R"(["/games/dv", false])", true,
     [](auto& s) {
       s.install_dir = "/games/dv";
       s.remember = false;
     }},
    {"array_four_values", R"(["/g", true, "carol", "us-1"])", true,
     [](auto& s) {
       s = {"/g", true, "carol", "us-1"};
     }},
    {"empty_array", "[]", true},
    {"escapes_undone", R"({"account": "a\"b\\c\nd\u00e9"})", true,
     [](auto& s) { s.account = "a\"b\\c\nd\xc3\xa9"; }},
    {"array_five_values", R"(["/g", true, "carol", "us-1", "more"])", false},
    {"null_account", R"({"account": null, "remember": false})", false},
    {"duplicate_key", R"({"account": "a", "remember": false, "account": "b"})", false},
    {"trailing_text", R"({"remember": false} x)", false},
    {"second_value", R"({"remember": false}{})", false},
    {"remember_as_string", R"({"remember": "false"})", false},
    {"account_as_number", R"({"account": 12})", false},
    {"array_wrong_type", R"([false])", false},
    {"top_level_string", R"("settings")", false},
    {"invalid_json", R"({"remember": false,})", false},
    {"cut_off", R"({"remember": fal)", false},
    {"empty_file", "", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, SettingsDecoding, ::testing::ValuesIn(decode_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFile, AFolderInPlaceOfTheFileGivesTheDefaultsAndSavesFailQuietly) {
  fs::create_directories(file());
  EXPECT_EQ(load_settings(), defaults());
  save_settings(LauncherSettings{"/g", false, "alice", ""});
  EXPECT_TRUE(fs::is_directory(file()));
  // The only entry left in the folder is the folder named like the file, so the failed save left
  // nothing else behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), {}), 1)
      << "no temporary left behind";
}

TEST_F(SettingsFile, WritesSixPrettyLinesWithNoLineEndAtTheEnd) {
  save_settings(LauncherSettings{"/home/p/.local/share/dorvantelm/game", true, "alice", "eu-1"});
  // Two-space indent, keys in field order, and no line end after the closing brace.
  EXPECT_EQ(read_file(file()),
            "{\n"
            "  \"install_dir\": \"/home/p/.local/share/dorvantelm/game\",\n"
            "  \"remember\": true,\n"
            "  \"account\": \"alice\",\n"
            "  \"last_world\": \"eu-1\"\n"
            "}");
}

TEST_F(SettingsFile, EscapesWhatJsonNeedsAndReadsItBackUnchanged) {
  const LauncherSettings odd{"C:/games/\xc3\xa9t\xc3\xa9", false,
                             "a\"b\\c/d\ne\tf\x01g\x1f\b\f\r\xe2\x80\x94", ""};
  save_settings(odd);
  const std::string text = read_file(file());
  EXPECT_NE(text.find(R"("account": "a\"b\\c/d\ne\tf\u0001g\u001f\b\f\r)"
                      "\xe2\x80\x94\""),
            std::string::npos)
      << text;
  EXPECT_EQ(load_settings(), odd);
}

TEST_F(SettingsFile, SaveReplacesTheFileWholeAndKeepsItsPermissions) {
  save_settings(LauncherSettings{"/g", true, "first", ""});
  // The mode is narrowed after the first save, so the second save must carry 0600 over to the
  // replacement instead of taking a new file's mode.
  ASSERT_EQ(::chmod(file().c_str(), 0600), 0);
  save_settings(LauncherSettings{"/g", true, "second", ""});

  EXPECT_EQ(load_settings().account, "second");
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), {}), 1)
      << "no temporary left behind";
}

TEST_F(SettingsFile, NewFileTakesTheUsualPermissions) {
  // With umask 022, a new file comes out as 0644. The umask is process-wide, so it is put back
  // right after the save.
  const mode_t old_mask = ::umask(022);
  save_settings(defaults());
  ::umask(old_mask);
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(SettingsFile, SaveWritesThroughALinkToTheRealFile) {
  const fs::path real = dir_ / "dotfiles" / "launcher.json";
  write_file(real, "{}");
  fs::create_directories(file().parent_path());
  fs::create_symlink(real, file());
  save_settings(LauncherSettings{"/g", true, "linked", ""});
  // The link itself stays a link, and the new contents land in its target.
  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_NE(read_file(real).find("\"linked\""), std::string::npos);
}

// The variable's value is returned as it stands, blanks and empty string included. Only an unset
// value or one that is not UTF-8 falls back to the built-in base.
TEST(ApiBase, ComesFromTheEnvironmentAsItStands) {
  {
    ScopedEnv env{{"DORVA_API_BASE", " http://127.0.0.1:8080/ "}};
    EXPECT_EQ(api_base(), " http://127.0.0.1:8080/ ");
  }
  {
    ScopedEnv env{{"DORVA_API_BASE", ""}};
    EXPECT_EQ(api_base(), "");
  }
  {
    ScopedEnv env{{"DORVA_API_BASE", std::nullopt}};
    EXPECT_EQ(api_base(), DORVA_BUILTIN_API_BASE);
  }
  {
    ScopedEnv env{{"DORVA_API_BASE", "http://\xff"}};
    EXPECT_EQ(api_base(), DORVA_BUILTIN_API_BASE);
  }
}

TEST(RunningLauncherVersion, IsTheBuiltInTextTrimmed) {
  EXPECT_EQ(running_launcher_version(), "0.5.687");
}

}  // namespace
}  // namespace dorva
