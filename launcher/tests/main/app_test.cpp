// The frame update of LauncherApp: event handling, the smoke-test step, the panels.
#include "main/app.h"

#include <gtest/gtest.h>

#include "main/app_fixture.h"
#include "main/headless_ui.h"

namespace dorva {
namespace {

using testing::AppFixture;
using testing::HeadlessUi;
using testing::ScopedEnv;

// A WorldInfo with only id and name set; the other fields keep their defaults.
WorldInfo world(std::string id, std::string name) {
  WorldInfo w;
  w.id = std::move(id);
  w.name = std::move(name);
  return w;
}

// A profile for `account` with game access, as a signed-in player has.
Profile profile_of(std::string account) {
  Profile p;
  p.account = std::move(account);
  p.game_access = true;
  return p;
}

// Each test gets a fresh app on the unreachable backend; send queues an event on the app's own
// channel as a job would, and frame runs one update inside a headless UI frame so the drawn text
// and areas can be inspected.
class AppEvents : public ::testing::Test, protected AppFixture {
 protected:
  void SetUp() override { make_app(); }
  // A failed ASSERT here ends only this helper, not the calling test.
  void send(AppEvent::Value event) { ASSERT_TRUE(app->events_tx.send(AppEvent{std::move(event)})); }
  void frame() {
    ui.frame([&] { app->update(); });
  }
  HeadlessUi ui;
};

// Four events wait before one frame; the later SignInFailed text wins, so they are applied in send
// order, and its line is found in that same frame's output, so applying comes before drawing.
TEST_F(AppEvents, AppliesEveryWaitingEventInOrderBeforeDrawing) {
  send(AppEvent::SignInFailed{"first"});
  send(AppEvent::ProfileLoaded{profile_of("ana")});
  send(AppEvent::SignInFailed{"second"});
  send(AppEvent::LauncherUpdateAvailable{"0.6.0", "ab12"});
  frame();
  EXPECT_EQ(app->sign_in_error, "second");
  EXPECT_EQ(app->profile->account, "ana");
  ASSERT_TRUE(app->launcher_update);
  EXPECT_EQ(app->launcher_update->version, "0.6.0");
  EXPECT_EQ(app->launcher_update->sha256, "ab12");
  EXPECT_TRUE(ui.find("second")) << "the error line shows in the same frame";
}

TEST_F(AppEvents, SignedInSwitchesScreensInTheSameFrame) {
  frame();
  EXPECT_TRUE(ui.find("SIGN IN"));
  // signing_in is set by hand to stand for a sign-in under way; the SignedIn event must clear it.
  app->signing_in = true;
  send(AppEvent::SignedIn{profile_of("ana"), "refresh-1"});
  frame();
  EXPECT_FALSE(app->signing_in);
  EXPECT_TRUE(app->signed_in);
  EXPECT_FALSE(ui.find("Signing in..."));
  EXPECT_TRUE(ui.find("News"));
  // The panels that fit their contents show from the frame after their first.
  frame();
  // The profile line of the signed-in layout is looked for only in the second frame.
  EXPECT_TRUE(ui.find("ana \u2014"));
}

TEST_F(AppEvents, SignedInRemembersTheSessionSavesTheSettingsAndChecks) {
  app->settings.remember = true;
  // apply handles one event directly, without a frame.
  app->apply(AppEvent{AppEvent::SignedIn{profile_of("ana"), "refresh-1"}});

  EXPECT_EQ(app->settings.account, "ana");
  EXPECT_EQ(app->profile, profile_of("ana"));
  // The refresh token is stored under the launcher's service name with the account as the user.
  EXPECT_EQ(secrets->secrets.at({"dorvantelm-launcher", "ana"}), "refresh-1");
  // load_settings reads the file under the temporary XDG_CONFIG_HOME the fixture set, so this
  // shows the settings were written to disk.
  EXPECT_EQ(load_settings().account, "ana");
  // Exactly one Check command goes to the patcher.
  EXPECT_EQ(commands(), std::vector{PatchCommand::Check});

  // A second sign-in is handled in full again.
  app->apply(AppEvent{AppEvent::SignedIn{profile_of("bo"), "refresh-2"}});
  EXPECT_EQ(app->profile->account, "bo");
  // commands() drained the first Check, so this is the second sign-in's own Check.
  EXPECT_EQ(commands(), std::vector{PatchCommand::Check});
}

TEST_F(AppEvents, SignedInWithoutRememberStoresNoSecretButSavesTheAccount) {
  app->settings.remember = false;
  app->apply(AppEvent{AppEvent::SignedIn{profile_of("ana"), "refresh-1"}});
  // The write counter stays 0: nothing was stored at all.
  EXPECT_EQ(secrets->writes, 0);
  EXPECT_EQ(load_settings().account, "ana");
  EXPECT_FALSE(load_settings().remember);
  EXPECT_TRUE(app->signed_in);
}

TEST_F(AppEvents, SignedInGoesOnWhenThePatcherIsGone) {
  // Destroying the receiver makes sends on the patch channel fail; sign-in must still complete.
  patch_rx.reset();
  app->apply(AppEvent{AppEvent::SignedIn{profile_of("ana"), "t"}});
  EXPECT_TRUE(app->signed_in);
}

TEST_F(AppEvents, ProfileLoadedAfterSignOutKeepsTheSignInScreen) {
  // A profile arriving without a SignedIn event is kept, but the screen stays on sign-in.
  app->apply(AppEvent{AppEvent::ProfileLoaded{profile_of("ana")}});
  EXPECT_TRUE(app->profile);
  EXPECT_FALSE(app->signed_in);
}

TEST_F(AppEvents, FailuresOfOtherJobsLandInTheirTexts) {
  // The flags are set by hand as if a launch and a self-update were under way; each failure clears
  // its flag and sets its own text.
  app->launching = true;
  app->self_updating = true;
  app->apply(AppEvent{AppEvent::TicketFailed{"World is full."}});
  app->apply(AppEvent{AppEvent::SelfUpdateFailed{"downloaded launcher failed its hash check"}});
  EXPECT_EQ(app->notice, "World is full.");
  EXPECT_FALSE(app->launching);
  EXPECT_EQ(app->self_update_error, "downloaded launcher failed its hash check");
  EXPECT_FALSE(app->self_updating);
}

TEST_F(AppEvents, NewsKeepTheirOrder) {
  // The result must equal the list as sent, so the third field does not reorder it.
  std::vector<NewsPost> news{{"b", "", 1}, {"a", "", 2}};
  app->apply(AppEvent{AppEvent::NewsLoaded{news}});
  EXPECT_EQ(app->news, news);
}

// One case: its test name, the worlds as received, the remembered world id, the expected ids after
// sorting, and the expected selected index.
struct WorldsCase {
  const char* name;
  std::vector<WorldInfo> received;
  std::string last_world;
  std::vector<std::string> sorted_ids;
  std::size_t selected;
};

class WorldsLoaded : public AppEvents, public ::testing::WithParamInterface<WorldsCase> {};

TEST_P(WorldsLoaded, SortsByNameAndSelectsTheLastWorld) {
  const WorldsCase& c = GetParam();
  app->settings.last_world = c.last_world;
  // 7 lies beyond every case's list and must be replaced by the computed index.
  app->selected_world = 7;  // a choice made by hand is replaced
  app->apply(AppEvent{AppEvent::WorldsLoaded{c.received}});
  std::vector<std::string> ids;
  for (const auto& w : app->worlds)
    ids.push_back(w.id);
  EXPECT_EQ(ids, c.sorted_ids);
  EXPECT_EQ(app->selected_world, c.selected);
}

// The expected orders compare names byte by byte with a stable sort: "Aldermoor" < "Zeph" <
// "aldermoor" because upper-case bytes come first, so "l" is at 2; 0xC3 sorts after 'Z'; a prefix
// comes first; equal names keep their received order; an unmatched id selects 0; an empty
// last_world selects the world with the empty id.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorldsLoaded,
    ::testing::Values(WorldsCase{"empty", {}, "eu-1", {}, 0},
                      WorldsCase{
                          "byte_order_upper_case_first",
                          {world("l", "aldermoor"), world("u", "Aldermoor"), world("z", "Zeph")},
                          "l",
                          {"u", "z", "l"},
                          2},
                      WorldsCase{"prefix_first",
                                 {world("long", "Brightwater"), world("short", "Bright")},
                                 "",
                                 {"short", "long"},
                                 0},
                      WorldsCase{"equal_names_keep_their_order",
                                 {world("x2", "Same"), world("a", "Alpha"), world("x1", "Same")},
                                 "x1",
                                 {"a", "x2", "x1"},
                                 2},
                      WorldsCase{"non_ascii_after_ascii",
                                 {world("e", "\xc3\x89toile"), world("z", "Zed")},
                                 "e",
                                 {"z", "e"},
                                 1},
                      WorldsCase{"no_match_selects_the_first",
                                 {world("b", "B"), world("a", "A")},
                                 "gone",
                                 {"a", "b"},
                                 0},
                      WorldsCase{"empty_last_world_matches_an_empty_id",
                                 {world("a", "A"), world("", "B")},
                                 "",
                                 {"a", ""},
                                 1}),
    [](const auto& info) { return std::string(info.param.name); });

// step captures what one smoke_test_step prints; publish sets the shared patch state as the
// patcher would.
class SmokeTest : public AppEvents {
 protected:
  // The lines one smoke-test step prints.
  std::string step() {
    ::testing::internal::CaptureStdout();
    app->smoke_test_step();
    return ::testing::internal::GetCapturedStdout();
  }
  void publish(PatchState::Value value) { set_patch_state(*patch_state, PatchState{value}); }
};

TEST_F(SmokeTest, InstallsOnceForEachNewUpdateLine) {
  // Overrides the variable for this test only; the fixture had cleared it.
  ScopedEnv env{{"DORVA_LAUNCHER_AUTOINSTALL", "1"}};
  EXPECT_EQ(step(), "") << "nothing before a check";

  publish(PatchState::UpdateAvailable{.bytes = 300123, .file_count = 3, .build = "1.2.3"});
  const std::string line =
      "[smoke] update available 1.2.3: 3 files, 300123 bytes \u2014 installing";
  // The line is printed, kept as the notice, and one Install is sent.
  EXPECT_EQ(step(), line + "\n");
  EXPECT_EQ(app->notice, line);
  EXPECT_EQ(commands(), std::vector{PatchCommand::Install});

  // The notice still holds this line, so the same state is neither printed nor installed again.
  EXPECT_EQ(step(), "");
  EXPECT_TRUE(commands().empty());

  // Something else took the notice: the same state is reported and installed again.
  app->notice = "World is full.";
  EXPECT_EQ(step(), line + "\n");
  EXPECT_EQ(commands(), std::vector{PatchCommand::Install});

  publish(PatchState::Downloading{.done = 1, .total = 2, .file = "a"});
  // A download in progress prints nothing.
  EXPECT_EQ(step(), "");
  publish(PatchState::UpToDate{.build = "1.2.3"});
  EXPECT_EQ(step(), "[smoke] up to date: build 1.2.3\n");
  publish(PatchState::Failed{.message = "Cannot reach the server (x)"});
  EXPECT_EQ(step(), "[smoke] patch failed: Cannot reach the server (x)\n");
  // The up-to-date and failed lines are printed, but neither sends Install.
  EXPECT_TRUE(commands().empty());
}

TEST_F(SmokeTest, IsOnOnlyForExactlyOne) {
  publish(PatchState::UpToDate{.build = "1.0"});
  for (std::optional<std::string> value :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("01"), std::optional<std::string>("1 "),
        std::optional<std::string>("yes"), std::optional<std::string>("1\xff")}) {
    // A fresh ScopedEnv each round; unset, empty, "01", "1 ", "yes" and "1\xff" must all leave the
    // smoke test off.
    ScopedEnv env{{"DORVA_LAUNCHER_AUTOINSTALL", value}};
    EXPECT_EQ(step(), "") << value.value_or("(unset)");
    EXPECT_EQ(app->notice, "");
  }
}

TEST_F(AppEvents, SignedInLayoutHasItsPanelsInOrder) {
  app->signed_in = true;
  // An update offer adds the update row above the title bar.
  app->launcher_update = LauncherUpdateOffer{"0.6.0", "ab"};
  frame();
  frame();  // panels fit their contents from the second frame on
  // Each panel fills its area with the panel colour: update row, title bar, central, bottom.
  const auto panels = ui.areas_of_color(ImGui::GetColorU32(ImGuiCol_WindowBg));
  ASSERT_EQ(panels.size(), 4u);
  const ImRect &update_row = panels[0], &title_bar = panels[1], &central = panels[2],
               &bottom = panels[3];
  // The update row starts at the top and the panels follow with no gap or overlap down to the
  // bottom.
  EXPECT_EQ(update_row.Min.y, 0.0f);
  EXPECT_GE(update_row.GetHeight(), 20.0f);
  EXPECT_EQ(title_bar.Min.y, update_row.Max.y);
  EXPECT_EQ(central.Min.y, title_bar.Max.y);
  EXPECT_EQ(central.Max.y, bottom.Min.y);
  EXPECT_EQ(bottom.Max.y, 560.0f);
  EXPECT_GE(bottom.GetHeight(), 110.0f);
  // Every panel spans the full 860 width.
  for (const ImRect& panel : panels)
    EXPECT_EQ(panel.GetWidth(), 860.0f);
}

}  // namespace
}  // namespace dorva
