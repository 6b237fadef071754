// The game start against a real game stand-in in a temporary install folder: a script that
// records its arguments, environment, folder, descriptors and signals, and writes to both streams.
#include "main/game_start.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "main/app_fixture.h"
#include "main/child_process.h"

namespace dorva {
namespace {

using testing::AppFixture;
using testing::eventually;
using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

namespace fs = std::filesystem;

// Writes what it was given into files of its working directory, then "done" when it is through.
// A bash script: bash hands its commands the signals it was started with, where dash would clear
// their mask.
constexpr const char* kRecorder = R"(#!/bin/bash
printf '%s\n' "$@" > args
pwd -P > cwd
env > env
echo "to standard output"
echo "to standard error" >&2
ls -l /proc/self/fd
grep '^Sig' /proc/self/status > signals
: > done
)";

// Builds the ticket event the launcher receives after PLAY; the default ticket "ticket-1" is the
// one the argument checks below expect.
AppEvent::TicketGranted ticket_for(std::string host, std::uint16_t port,
                                   std::string ticket = "ticket-1") {
  return {.host = std::move(host), .ticket = std::move(ticket), .world_id = "eu-1", .port = port};
}

// Puts the recording script in `folder` as the game's executable; a mode without execute bits,
// such as 0644, makes the start fail with "Permission denied".
void install_game(const fs::path& folder, fs::perms mode = fs::perms(0755)) {
  write_file(folder / "dorvantelm", kRecorder);
  fs::permissions(folder / "dorvantelm", mode);
}

// Waits until the game started in `folder` has written everything.
void wait_for_game(const fs::path& folder) {
  // A failed ASSERT inside this helper returns only from the helper, so the calling test goes on
  // to its own checks, which then fail on the missing files.
  ASSERT_TRUE(eventually([&] { return fs::exists(folder / "done"); })) << "the game never ended";
}

// Each test gets a fresh temporary folder with the recorder installed in its "game" subfolder.
// `dir` is declared before `install` so that `install` can be built from it.
class GameStart : public ::testing::Test {
 protected:
  GameStart() { install_game(install); }

  std::string start(const AppEvent::TicketGranted& ticket = ticket_for("127.0.0.1", 7000)) {
    return start_game(install.string(), ticket);
  }
  std::string log() const { return read_file(install / "game.log"); }

  TempDir dir;
  fs::path install = dir / "game";
};

TEST_F(GameStart, StartsTheGameWithTheTicketInItsFolder) {
  // NO_COLOR starts as "0" to show the game gets "1" in its place; DORVA_INHERITED shows the rest
  // of the launcher's environment passes through.
  ScopedEnv env{{"NO_COLOR", "0"}, {"DORVA_INHERITED", "kept"}};
  // Descriptors the test holds open that a child could inherit; the game must still see only its
  // three standard ones.
  const testing::InheritableDescriptors held;
  ASSERT_TRUE(held.ok());

  // The semicolon and "$(two)" reach the game as written, one argument per line in "args", so no
  // shell reads the ticket.
  EXPECT_EQ(start(ticket_for("play.example.net", 7000, "one ticket; $(two)")),
            "Game started. Good hunting.");
  wait_for_game(install);

  EXPECT_EQ(read_file(install / "args"),
            "--server\nplay.example.net:7000\n--ticket\none ticket; $(two)\n");
  EXPECT_EQ(read_file(install / "cwd"), fs::canonical(install).string() + "\n");
  const std::string environment = read_file(install / "env");
  EXPECT_NE(environment.find("\nNO_COLOR=1\n"), std::string::npos) << environment;
  EXPECT_EQ(environment.find("NO_COLOR=0"), std::string::npos) << environment;
  EXPECT_NE(environment.find("\nDORVA_INHERITED=kept\n"), std::string::npos) << environment;

  // Both streams share the log and its position: the lines stand in the order written.
  const std::string output = log();
  // The outputs stand in the order written only because both descriptors share one file position;
  // with two positions, the second line would overwrite the first.
  EXPECT_TRUE(output.starts_with("to standard output\nto standard error\n")) << output;
  const auto fds = testing::listed_descriptors(output);
  ASSERT_EQ(fds.size(), 3u) << output;
  EXPECT_EQ(fds.at(1), (install / "game.log").string());
  EXPECT_EQ(fds.at(2), (install / "game.log").string());
  // With no earlier log, there is nothing to rotate.
  EXPECT_FALSE(fs::exists(install / "game.log.1"));
}

TEST_F(GameStart, TheGameStartsWithTheSignalsOfAShell) {
  // Leaves some signals ignored and blocked in the test process; the game should start with none
  // of the standard signals ignored or blocked.
  const testing::AlteredSignals altered;
  ASSERT_TRUE(testing::AlteredSignals::in_force());
  ASSERT_EQ(start(), "Game started. Good hunting.");
  wait_for_game(install);
  const std::string signals = read_file(install / "signals");
  EXPECT_EQ(testing::standard_signals(signals, "SigIgn"), std::vector<int>{}) << signals;
  EXPECT_EQ(testing::standard_signals(signals, "SigBlk"), std::vector<int>{}) << signals;
}

TEST_F(GameStart, TheServerArgumentIsTheHostAsReceivedAndTheDecimalPort) {
  struct Case {
    const char* host;
    std::uint16_t port;
    const char* server;
  };
  // The host goes in unchanged: "::1" gets no brackets, blanks are kept, and port 0 prints as "0".
  for (const Case& c : {Case{"127.0.0.1", 7, "127.0.0.1:7"}, Case{"::1", 65535, "::1:65535"},
                        Case{" Odd.Host ", 0, " Odd.Host :0"}}) {
    // Removing the previous run's "done" makes the wait below wait for this run.
    fs::remove(install / "done");
    ASSERT_EQ(start(ticket_for(c.host, c.port)), "Game started. Good hunting.");
    wait_for_game(install);
    EXPECT_EQ(read_file(install / "args"),
              std::string("--server\n") + c.server + "\n--ticket\nticket-1\n");
  }
}

// The log is rotated once: "game.log" replaces "game.log.1", and the older log is dropped.
TEST_F(GameStart, KeepsTheLogOfThePreviousGameOnly) {
  write_file(install / "game.log", "previous game\n");
  write_file(install / "game.log.1", "older game\n");
  ASSERT_EQ(start(), "Game started. Good hunting.");
  wait_for_game(install);
  EXPECT_EQ(read_file(install / "game.log.1"), "previous game\n");
  EXPECT_TRUE(log().starts_with("to standard output\n")) << log();
}

// A missing executable is reported before any rotation, so both logs stay as they were.
TEST_F(GameStart, AMissingGameTouchesNothing) {
  fs::remove(install / "dorvantelm");
  write_file(install / "game.log", "previous game\n");
  write_file(install / "game.log.1", "older game\n");
  EXPECT_EQ(start(), "Game is not installed yet - press Install.");
  EXPECT_EQ(read_file(install / "game.log"), "previous game\n");
  EXPECT_EQ(read_file(install / "game.log.1"), "older game\n");
}

// The rotation happens before the start fails, leaving the old log in "game.log.1" and a new,
// empty "game.log".
TEST_F(GameStart, AGameThatCannotRunStillRotatesTheLogs) {
  install_game(install, fs::perms(0644));
  write_file(install / "game.log", "previous game\n");
  EXPECT_EQ(start(), "Could not start the game: Permission denied");
  EXPECT_EQ(read_file(install / "game.log.1"), "previous game\n");
  EXPECT_TRUE(fs::exists(install / "game.log"));
  EXPECT_EQ(log(), "");
}

TEST_F(GameStart, WithoutALogTheGameWritesToTheLaunchersStreams) {
  // A folder named "game.log" can neither be moved onto the non-empty "game.log.1" nor opened.
  fs::create_directories(install / "game.log");
  write_file(install / "game.log.1" / "keep", "");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const std::string notice = start();
  // Waits only after a successful start, so the script's output is in the captured streams before
  // they are read.
  if (notice == "Game started. Good hunting.")
    wait_for_game(install);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(notice, "Game started. Good hunting.");
  EXPECT_TRUE(out.starts_with("to standard output\n")) << out;
  EXPECT_EQ(err, "to standard error\n");
}

class GameStartInTheApp : public ::testing::Test, protected AppFixture {};

// `launching` stands for a PLAY waiting on its ticket; the start must use the folder in the
// settings when the ticket arrives, not the one set when PLAY was pressed.
TEST_F(GameStartInTheApp, StartsFromTheFolderSetWhenTheTicketArrives) {
  LauncherSettings settings = default_settings();
  settings.install_dir = (dir / "folder at PLAY").string();
  install_game(settings.install_dir);
  make_app(testing::unreachable_base, settings);
  app->launching = true;
  // A folder chosen while the ticket was on its way.
  app->settings.install_dir = (dir / "chosen").string();
  install_game(app->settings.install_dir);
  app->apply(AppEvent{ticket_for("127.0.0.1", 7000)});
  EXPECT_EQ(app->notice, "Game started. Good hunting.");
  EXPECT_FALSE(app->launching);
  wait_for_game(dir / "chosen");
  // No log in the first folder shows that nothing was started there.
  EXPECT_FALSE(fs::exists(dir / "folder at PLAY" / "game.log"));
}

// A failed start clears `launching`, which enables PLAY again, and it creates no log in the empty
// folder.
TEST_F(GameStartInTheApp, AMissingGameEnablesPlayAgain) {
  LauncherSettings settings = default_settings();
  settings.install_dir = (dir / "empty").string();
  make_app(testing::unreachable_base, settings);
  app->launching = true;
  app->apply(AppEvent{ticket_for("127.0.0.1", 7000)});
  EXPECT_EQ(app->notice, "Game is not installed yet - press Install.");
  EXPECT_FALSE(app->launching);
  EXPECT_FALSE(fs::exists(dir / "empty" / "game.log"));
}

}  // namespace
}  // namespace dorva
