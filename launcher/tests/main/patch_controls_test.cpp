// The patch controls in real toolkit frames: the left part for each patcher state, the commands
// of the buttons, PLAY's build check and the change of the install folder.
#include "main/screens/patch_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <fstream>
#include <tuple>

#include "main/fonts.h"
#include "main/install_folder.h"
#include "main/signed_in_window.h"
#include "patcher/install_dir.h"

namespace dorva {
namespace {

using testing::profile_of;
using testing::world_of;

// Adds to the signed-in window a way to write the install folder's version.txt and a way to
// measure the progress bar's fill.
class PatchControls : public testing::SignedInWindow {
 protected:
  // Creates the install folder if needed and replaces version.txt with the text exactly as passed,
  // newline included.
  void write_version(std::string_view text) {
    std::filesystem::create_directories(app->settings.install_dir);
    std::ofstream(std::filesystem::path(app->settings.install_dir) / "version.txt") << text;
  }
  // The width of the progress bar's fill.
  float bar_fill() const {
    // Takes the first area drawn in the toolkit's histogram colour; with no such area, as at zero
    // progress, the fill is 0.
    const auto fill = ui.areas_of_color(ImGui::GetColorU32(ImGuiCol_PlotHistogram));
    return fill.empty() ? 0.0f : fill[0].GetWidth();
  }
  // The least size of the main button: a text this large or larger counts as the large button, and
  // a smaller one as the placeholder.
  const ImVec2 big_button{160, 44};
};

// Both Idle and Checking show the same disabled Checking files... placeholder, shorter than the
// large button, and no PLAY.
TEST_F(PatchControls, BeforeTheFirstRunAndDuringACheckOnlyADisabledPlaceholder) {
  for (PatchState::Value state :
       {PatchState::Value{PatchState::Idle{}}, {PatchState::Checking{}}}) {
    publish(state);
    const auto placeholder = ui.find("Checking files...");
    ASSERT_TRUE(placeholder);
    EXPECT_FALSE(placeholder->enabled);
    EXPECT_LT(placeholder->rect.GetHeight(), big_button.y);
    EXPECT_FALSE(ui.find("PLAY"));
    // The click finds the placeholder, but because it is disabled, no command is queued.
    ASSERT_TRUE(ui.click("Checking files...", frame));
    EXPECT_TRUE(commands().empty());
  }
}

// Up to date: PLAY in dark 20-pixel text on the only gold area of the window, the build in grey,
// and no redeem line.
TEST_F(PatchControls, UpToDateShowsPlayInGoldWithTheBuild) {
  publish(PatchState::UpToDate{.build = "1.2.3"});
  const auto play = ui.find("PLAY");
  ASSERT_TRUE(play);
  EXPECT_TRUE(play->enabled);
  EXPECT_EQ(play->color, colors::dark_text);
  EXPECT_EQ(play->size, 20.0f);
  EXPECT_GE(play->rect.GetWidth(), big_button.x);
  EXPECT_GE(play->rect.GetHeight(), big_button.y);
  EXPECT_EQ(ui.areas_of_color(colors::button_gold).size(), 1u);
  ASSERT_TRUE(ui.find("build 1.2.3"));
  EXPECT_EQ(ui.find("build 1.2.3")->color, colors::grey);
  EXPECT_FALSE(ui.shows("Redeem"));
}

struct PlayRuleCase {
  const char* name;
  std::optional<bool> game_access;  // none: no profile
  bool launching;
  bool enabled;
  bool redeem_line;
};

// PLAY is drawn in each case but is enabled only when the profile grants access and no launch is
// under way; the red redeem line depends on access alone, launching or not, and also shows when
// there is no profile.
TEST_F(PatchControls, PlayIsEnabledOnlyWithAccessAndNoLaunchInProgress) {
  const PlayRuleCase cases[] = {
      {"access", true, false, true, false},
      {"access_launching", true, true, false, false},
      {"no_access", false, false, false, true},
      {"no_access_launching", false, true, false, true},
      {"no_profile", std::nullopt, false, false, true},
  };
  publish(PatchState::UpToDate{.build = "1.0"});
  for (const PlayRuleCase& c : cases) {
    // The profile is cleared each round so a case without one does not inherit the previous case's
    // profile.
    app->profile.reset();
    if (c.game_access)
      app->profile = profile_of("ana", *c.game_access);
    app->launching = c.launching;
    draw();
    ASSERT_TRUE(ui.find("PLAY")) << c.name;
    EXPECT_EQ(ui.find("PLAY")->enabled, c.enabled) << c.name;
    const auto redeem = ui.find("Redeem an invite code on the website to unlock the game.");
    EXPECT_EQ(redeem.has_value(), c.redeem_line) << c.name;
    if (redeem) {
      EXPECT_EQ(redeem->color, colors::red);
    }
  }
}

// 1572864 bytes is 1.5 × 1048576, hence 1.5 MB. Without version.txt the button reads INSTALL; once
// the file exists, the very next frame reads UPDATE, so the file is checked as each frame is
// drawn.
TEST_F(PatchControls, UpdateOrInstallFollowsVersionTxtInEveryFrame) {
  publish(PatchState::UpdateAvailable{.bytes = 1572864, .file_count = 3, .build = "1.2"});
  const auto install = ui.find("INSTALL");
  ASSERT_TRUE(install);
  EXPECT_TRUE(install->enabled);
  EXPECT_EQ(install->size, 18.0f);
  EXPECT_EQ(install->color, colors::strong_text);
  EXPECT_GE(install->rect.GetHeight(), big_button.y);
  EXPECT_TRUE(ui.find("build 1.2: 3 file(s), 1.5 MB"));

  write_version("1.1\n");
  draw();
  EXPECT_TRUE(ui.find("UPDATE"));
  EXPECT_FALSE(ui.find("INSTALL"));
  ASSERT_TRUE(ui.click("UPDATE", frame));
  // Clicking UPDATE queues a single Install command.
  EXPECT_EQ(commands(), std::vector{PatchCommand::Install});
}

// Bytes are divided by 1048576 and rounded to one decimal: 99.95 MB is 104805171.2 bytes, so
// 104805171 shows 99.9 and 104805172 shows 100.0; 99614 bytes is about 0.095 MB and shows 0.1.
TEST_F(PatchControls, SizesAreInMegabytesWithOneDecimal) {
  const std::pair<std::uint64_t, const char*> cases[] = {{1572864, "1.5"},     {1048576, "1.0"},
                                                         {0, "0.0"},           {104805171, "99.9"},
                                                         {104805172, "100.0"}, {99614, "0.1"}};
  for (const auto& [bytes, mb] : cases) {
    publish(PatchState::UpdateAvailable{.bytes = bytes, .file_count = 12, .build = "2"});
    EXPECT_TRUE(ui.find(std::string("build 2: 12 file(s), ") + mb + " MB")) << bytes;
  }
}

// The bar is 320 pixels wide and fills done / total of that width: 524288 of 1048576 fills 160, 0
// of 0 fills nothing, and 3145728 of 1048576 stops at the full 320 while its text still says 3.0 /
// 1.0 MB.
TEST_F(PatchControls, DownloadingShowsTheBarWithItsTextsAsTheyStand) {
  struct Case {
    std::uint64_t done, total;
    const char* file;
    const char* text;
    float fill;
  };
  const Case cases[] = {
      {524288, 1048576, "data/world.pak", "data/world.pak \u2014 0.5 / 1.0 MB", 160},
      {0, 0, "data/world.pak", "data/world.pak \u2014 0.0 / 0.0 MB", 0},
      {3145728, 1048576, "data/world.pak", "data/world.pak \u2014 3.0 / 1.0 MB", 320},
      // The toolkit's own labels would stop at the "##".
      {1048576, 2097152, "maps/a##b.pak", "maps/a##b.pak \u2014 1.0 / 2.0 MB", 160},
  };
  for (const Case& c : cases) {
    publish(PatchState::Downloading{.done = c.done, .total = c.total, .file = c.file});
    // The button beside the bar becomes a disabled Updating..., at least as wide as the large
    // button.
    const auto updating = ui.find("Updating...");
    ASSERT_TRUE(updating);
    EXPECT_FALSE(updating->enabled);
    EXPECT_GE(updating->rect.GetWidth(), big_button.x);
    const auto bar = ui.find(c.text);
    ASSERT_TRUE(bar) << c.text;
    EXPECT_EQ(bar->rect.GetWidth(), 320.0f);
    EXPECT_EQ(bar_fill(), c.fill) << c.text;
  }
}

// At the least window size, 720 by 480, the bar shrinks only as far as it must to end before
// Change..., stays wider than 300 pixels, and still fills half its actual width for 524288 of
// 1048576.
TEST_F(PatchControls, TheProgressBarEndsBeforeTheButtonsAtTheLeastSize) {
  ImGui::GetIO().DisplaySize = {720, 480};
  const std::string text = "data/world.pak \u2014 0.5 / 1.0 MB";
  publish(PatchState::Downloading{.done = 524288, .total = 1048576, .file = "data/world.pak"});
  const auto bar = ui.find(text);
  const auto change = ui.find("Change...");
  ASSERT_TRUE(bar && change);
  EXPECT_LT(bar->rect.Max.x, change->rect.Min.x);
  EXPECT_GT(bar->rect.GetWidth(), 300.0f) << "narrowed only as far as it must";
  EXPECT_NEAR(bar_fill(), bar->rect.GetWidth() / 2, 1.0f);
}

// On failure the message shows in red next to a large RETRY, whose click queues Check.
TEST_F(PatchControls, AFailedRunOffersRetryWithItsMessage) {
  publish(PatchState::Failed{.message = "Cannot reach the server (timeout)"});
  const auto message = ui.find("Cannot reach the server (timeout)");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->color, colors::red);
  ASSERT_TRUE(ui.find("RETRY"));
  EXPECT_GE(ui.find("RETRY")->rect.GetHeight(), big_button.y);
  ASSERT_TRUE(ui.click("RETRY", frame));
  EXPECT_EQ(commands(), std::vector{PatchCommand::Check});
}

// A failure as the download reports it: words, and a long address no blank breaks.
const std::string kLongFailure =
    "http://127.0.0.1:40123/builds/2.0.0/data/maps/northern-reaches/terrain-tiles-high.pak: "
    "Transferred a partial file: transfer closed with 500000 bytes remaining to read, after "
    "the server stopped sending";
const std::string kShortFailure = "Cannot reach the server (timed out here)";
// A build string with no blank in it at all, longer than a label line, so wrapping has to break it
// mid-word.
const std::string kLongBuild = "2.0.0-nightly+" + std::string(60, 'f') + ".linux-x86_64";

// One left-part state, the access the profile gets, and the labels that state must show.
struct LeftPartCase {
  const char* name;
  PatchState::Value state;
  bool game_access;
  std::vector<std::string> labels;  // of the left part, as they read
};

struct WindowSize {
  const char* name;
  ImVec2 size;
};

// Lets the test framework print a parameter by its name instead of as raw bytes.
void PrintTo(const LeftPartCase& c, std::ostream* out) {
  *out << c.name;
}
void PrintTo(const WindowSize& w, std::ostream* out) {
  *out << w.name;
}

// Runs each left-part case at each window size.
class LeftPartLayout : public PatchControls,
                       public ::testing::WithParamInterface<std::tuple<LeftPartCase, WindowSize>> {
 protected:
  // The lines of the left part's labels: red, or grey in the body size.
  std::vector<testing::DrawnText> label_lines(float panel_top) const {
    // Keeps red texts and grey body-size texts whose top is at or below the panel's top, so lines
    // above the panel are skipped.
    std::vector<testing::DrawnText> lines;
    for (auto& t : ui.texts()) {
      const bool red = t.color == colors::red;
      const bool build = t.color == colors::grey && t.size == body_text_size;
      if ((red || build) && t.text_rect.Min.y >= panel_top)
        lines.push_back(std::move(t));
    }
    return lines;
  }
  // Wrapping may drop or move the blanks where a line breaks, so drawn and expected texts are
  // compared with no blanks at all.
  static std::string without_blanks(std::string text) {
    std::erase(text, ' ');
    return text;
  }
};

TEST_P(LeftPartLayout, ItsLabelsWrapLeftOfTheButtonsAndThePanelGrowsToHoldThem) {
  const auto& [c, window] = GetParam();
  // publish draws the frame that is measured, so the window size, profile and notice are set
  // before it.
  ImGui::GetIO().DisplaySize = window.size;
  app->profile = profile_of("ana", c.game_access);
  app->notice = "Game started. Good hunting.";
  publish(c.state);

  // The bottom panel is taken as the last area drawn in the window background colour.
  const ImRect panel = ui.areas_of_color(ImGui::GetColorU32(ImGuiCol_WindowBg)).back();
  const auto change = ui.find("Change...");
  const auto notice = ui.find(app->notice);
  ASSERT_TRUE(change && notice);
  // The button the left part starts with: the panel's first.
  const auto texts = ui.texts();
  // The first framed text at or below the panel's top is the left part's button; each label line
  // must start right of it.
  const auto lead_button = std::ranges::find_if(
      texts, [&](const auto& t) { return t.framed && t.rect.Min.y >= panel.Min.y; });
  ASSERT_NE(lead_button, texts.end());
  const auto lines = label_lines(panel.Min.y);
  ASSERT_FALSE(lines.empty());

  std::string drawn;
  float bottom = 0;
  // Each line must lie between that button and Change..., inside the panel and above the notice;
  // bottom tracks the lowest line's foot.
  for (const auto& line : lines) {
    SCOPED_TRACE(line.text);
    drawn += line.text;
    EXPECT_LT(line.text_rect.Max.x, change->rect.Min.x) << "under the buttons on the right";
    EXPECT_GE(line.text_rect.Min.x, lead_button->rect.Max.x) << "under the left part's button";
    EXPECT_GE(line.text_rect.Min.y, panel.Min.y);
    EXPECT_LE(line.text_rect.Max.y, notice->text_rect.Min.y) << "over the status line";
    bottom = std::max(bottom, line.text_rect.Max.y);
  }
  std::string expected;
  for (const auto& label : c.labels)
    expected += label;
  // Every word of the labels must appear across the lines, blanks aside.
  EXPECT_EQ(without_blanks(drawn), without_blanks(expected)) << "every word shows";
  // Whatever else the right part shows stays right of the labels and inside the window.
  for (const auto& t : ui.texts()) {
    if (t.text_rect.Min.y < panel.Min.y)
      continue;
    SCOPED_TRACE(t.text);
    EXPECT_LE(t.rect.Max.x, window.size.x);
    EXPECT_LE(t.rect.Max.y, window.size.y);
    // Grey 11-pixel text in the panel is the install folder; when it shows, it stays right of
    // every label line.
    if (t.color == colors::grey && t.size == 11.0f) {
      for (const auto& line : lines)
        EXPECT_LT(line.text_rect.Max.x, t.text_rect.Min.x) << "the install folder";
    }
  }
  // The panel holds the lines: at least its least height, more when they are taller than the
  // buttons.
  EXPECT_EQ(panel.Max.y, window.size.y);
  // If the lines run taller than the 44-pixel button plus 1, the panel grows past its least height
  // of 110; otherwise it stays exactly 110.
  const float tallest_line_run = bottom - lines.front().text_rect.Min.y;
  if (tallest_line_run > big_button.y + 1) {
    EXPECT_GT(panel.GetHeight(), 110.0f);
  } else {
    EXPECT_EQ(panel.GetHeight(), 110.0f);
  }
}

// Four states at two window sizes make eight tests, named like long_failure_least.
INSTANTIATE_TEST_SUITE_P(
    Cases, LeftPartLayout,
    ::testing::Combine(
        ::testing::Values(
            LeftPartCase{
                "long_failure", PatchState::Failed{.message = kLongFailure}, true, {kLongFailure}},
            LeftPartCase{"short_failure",
                         PatchState::Failed{.message = kShortFailure},
                         true,
                         {kShortFailure}},
            LeftPartCase{"long_build_without_access",
                         PatchState::UpToDate{.build = kLongBuild},
                         false,
                         {"build " + kLongBuild,
                          "Redeem an invite code on the website to unlock the game."}},
            LeftPartCase{
                "long_build_to_download",
                PatchState::UpdateAvailable{.bytes = 1048576, .file_count = 2, .build = kLongBuild},
                true,
                {"build " + kLongBuild + ": 2 file(s), 1.0 MB"}}),
        ::testing::Values(WindowSize{"default", {860, 560}}, WindowSize{"least", {720, 480}})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// Read from the right edge: Repair files ends at 860 minus WindowPadding.x, with Re-check,
// Change... and the grey 11-pixel folder line each further left.
TEST_F(PatchControls, TheRightPartReadsFromTheRightEndAndSendsItsCommands) {
  const auto repair = ui.find("Repair files");
  const auto recheck = ui.find("Re-check");
  const auto change = ui.find("Change...");
  const auto folder = ui.find("Install dir: " + app->settings.install_dir);
  ASSERT_TRUE(repair && recheck && change && folder);
  EXPECT_EQ(repair->rect.Max.x, 860.0f - ImGui::GetStyle().WindowPadding.x);
  EXPECT_LT(recheck->rect.Max.x, repair->rect.Min.x);
  EXPECT_LT(change->rect.Max.x, recheck->rect.Min.x);
  EXPECT_LT(folder->rect.Max.x, change->rect.Min.x);
  EXPECT_EQ(folder->size, 11.0f);
  EXPECT_EQ(folder->color, colors::grey);

  // Queued during a download: each click one command, in order.
  publish(PatchState::Downloading{.done = 1, .total = 2, .file = "a"});
  ASSERT_TRUE(ui.click("Re-check", frame));
  ASSERT_TRUE(ui.click("Repair files", frame));
  ASSERT_TRUE(ui.click("Re-check", frame));
  EXPECT_EQ(commands(),
            (std::vector{PatchCommand::Check, PatchCommand::Repair, PatchCommand::Check}));
}

// With a 200-letter folder and a download running, the folder label sits right of the bar and is
// cut at its start to an ellipsis, keeping the last letters and the final folder.
TEST_F(PatchControls, ALongInstallFolderIsCutWhereTheLeftPartEnds) {
  app->settings.install_dir = "/home/ana/" + std::string(200, 'x') + "/Dorvantelm";
  publish(PatchState::Downloading{.done = 1, .total = 2, .file = "a"});
  const auto bar = ui.find("a \u2014 0.0 / 0.0 MB");
  ASSERT_TRUE(bar);
  bool any = false;
  for (const auto& t : ui.texts()) {
    // Only grey 11-pixel texts from just above the bar's row downward are counted, so grey texts
    // higher in the window are ignored.
    if (t.size == 11.0f && t.color == colors::grey && t.rect.Min.y > bar->rect.Min.y - 20) {
      any = true;
      EXPECT_GE(t.rect.Min.x, bar->rect.Max.x) << t.text;
      EXPECT_TRUE(t.text.starts_with("\u2026x")) << t.text;
      EXPECT_TRUE(t.text.ends_with("x/Dorvantelm")) << t.text;
    }
  }
  EXPECT_TRUE(any) << "the end of the folder shows";
}

// The install folder's label: whole, cut to "…" and the folder's end, or left out, by the room
// the left part and the buttons leave it.
TEST_F(PatchControls, TheInstallFolderShowsItsEndOrNothing) {
  struct Case {
    const char* name;
    ImVec2 window;
    bool game_access;  // without it the red access line takes the room
    std::string install_dir;
    // How the folder label must appear: entire, as an ellipsis followed by its end, or not at all.
    enum { whole, cut, left_out } shows;
  };
  const std::string long_dir = "/home/ana/" + std::string(120, 'g') + "/Dorvantelm";
  const std::string usual_dir = "/home/ana/.local/share/dorvantelm/game";
  const Case cases[] = {
      {"short_folder", {860, 560}, true, "/games/Dorvantelm", Case::whole},
      {"long_folder", {860, 560}, true, long_dir, Case::cut},
      {"long_folder_least_size", {720, 480}, true, long_dir, Case::cut},
      {"beside_the_access_line", {860, 560}, false, usual_dir, Case::left_out},
      {"beside_the_access_line_least_size", {720, 480}, false, usual_dir, Case::left_out},
  };
  // The width of one g at 11 pixels, the letter the long folder is made of; used below to tell
  // whether one more letter would have fit.
  const float letter = font_of_size(11)->CalcTextSizeA(11, FLT_MAX, 0, "g").x;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImGui::GetIO().DisplaySize = c.window;
    app->profile = profile_of("ana", c.game_access);
    app->settings.install_dir = c.install_dir;
    publish(PatchState::UpToDate{.build = "1.2"});
    const auto change = ui.find("Change...");
    const auto build = ui.find("build 1.2");
    ASSERT_TRUE(change && build);
    // Where the left part ends: the build line, or the access line after it.
    float left_end = build->text_rect.Max.x;
    for (const auto& t : ui.texts())
      if (t.color == colors::red)
        left_end = std::max(left_end, t.text_rect.Max.x);

    // The panel's top comes from the last background area, as in the layout test.
    const float panel_top = ui.areas_of_color(ImGui::GetColorU32(ImGuiCol_WindowBg)).back().Min.y;
    std::vector<testing::DrawnText> folder;
    for (auto& t : ui.texts())
      if (t.size == 11.0f && t.color == colors::grey && t.text_rect.Min.y > panel_top)
        folder.push_back(std::move(t));
    const std::string label = "Install dir: " + c.install_dir;
    // Without access the red line takes the room, and no part of the folder is drawn.
    if (c.shows == Case::left_out) {
      EXPECT_TRUE(folder.empty()) << folder.front().text;
      continue;
    }
    ASSERT_EQ(folder.size(), 1u);
    const auto& shown = folder.front();
    // Whole or cut, the label must sit between the left part's end and Change....
    EXPECT_GT(shown.text_rect.Min.x, left_end);
    EXPECT_LT(shown.text_rect.Max.x, change->rect.Min.x);
    if (c.shows == Case::whole) {
      EXPECT_EQ(shown.text, label);
      continue;
    }
    const std::string ellipsis = "\u2026";
    ASSERT_TRUE(shown.text.starts_with(ellipsis)) << shown.text;
    const std::string end = shown.text.substr(ellipsis.size());
    EXPECT_TRUE(label.ends_with(end)) << shown.text;
    // At least 12 bytes of the folder's end must remain after the ellipsis.
    EXPECT_GE(end.size(), 12u) << shown.text;
    // As much of the end as the room holds: one more letter would not fit.
    EXPECT_LT(shown.text_rect.Min.x - left_end, ImGui::GetStyle().ItemSpacing.x + letter + 1)
        << shown.text;
  }
}

// While downloading, Change... is disabled: hovering shows no tooltip and clicking opens no
// chooser, so folders->shown stays 0; during a check it is enabled again and shows its tooltip.
TEST_F(PatchControls, ChangeIsDisabledOnlyWhileDownloading) {
  publish(PatchState::Downloading{.done = 1, .total = 2, .file = "a"});
  EXPECT_FALSE(ui.find("Change...")->enabled);
  ASSERT_TRUE(ui.hover("Change...", frame));
  EXPECT_FALSE(ui.shows("Choose where the game installs"));
  ASSERT_TRUE(ui.click("Change...", frame));
  EXPECT_EQ(folders->shown, 0);

  publish(PatchState::Checking{});
  EXPECT_TRUE(ui.find("Change...")->enabled);
  ASSERT_TRUE(ui.hover("Change...", frame));
  EXPECT_TRUE(ui.shows("Choose where the game installs"));
}

// The notice is drawn as a grey 12-pixel status line.
TEST_F(PatchControls, TheNoticeIsTheStatusLine) {
  app->notice = "Game started. Good hunting.";
  draw();
  const auto notice = ui.find("Game started. Good hunting.");
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->size, 12.0f);
  EXPECT_EQ(notice->color, colors::grey);
}

struct FolderCase {
  const char* chosen;
  const char* installs_in;
};

// A chosen folder whose last part is the product folder's name, in the same case, is kept, with
// any trailing slash dropped; any other folder, the root included, gets that name appended. A byte
// that is not valid UTF-8 comes back as U+FFFD. Each change reaches the settings, the shared copy
// and the settings file, and queues one Check.
TEST_F(PatchControls, AChosenFolderGetsTheProductFolderUnlessItIsOne) {
  const FolderCase cases[] = {
      {"/games/Dorvantelm", "/games/Dorvantelm"},
      {"/games/Dorvantelm/", "/games/Dorvantelm"},
      {"/games/dorvantelm", "/games/dorvantelm/Dorvantelm"},
      {"/games/Other", "/games/Other/Dorvantelm"},
      {"/", "/Dorvantelm"},
      {"/games/\xff", "/games/\uFFFD/Dorvantelm"},  // stored as text, the same everywhere
  };
  for (const FolderCase& c : cases) {
    // The chooser's answer is set before the click that opens it.
    folders->answer = c.chosen;
    ASSERT_TRUE(ui.click("Change...", frame)) << c.chosen;
    EXPECT_EQ(app->settings.install_dir, c.installs_in);
    EXPECT_EQ(app->install_dir_shared->get(), c.installs_in);
    EXPECT_EQ(load_settings().install_dir, c.installs_in);
    EXPECT_EQ(commands(), std::vector{PatchCommand::Check}) << c.chosen;
    // Drawn after the change: the frame of the click already shows the new folder.
    EXPECT_TRUE(ui.find(std::string("Install dir: ") + c.installs_in)) << c.chosen;
  }
}

// A cancelled chooser, with no answer, is shown once, and the folder, its shared copy, the
// settings file and the command queue all stay as they were.
TEST_F(PatchControls, ACancelledChooserChangesAndSendsNothing) {
  const std::string before = app->settings.install_dir;
  folders->answer.reset();
  ASSERT_TRUE(ui.click("Change...", frame));
  EXPECT_EQ(folders->shown, 1);
  EXPECT_EQ(app->settings.install_dir, before);
  EXPECT_EQ(app->install_dir_shared->get(), before);
  EXPECT_FALSE(std::filesystem::exists(settings_path()));
  EXPECT_TRUE(commands().empty());
}

// A world's required build, the contents of version.txt or none, and the notice PLAY must give.
struct BuildCheckCase {
  const char* name;
  std::string required;
  std::optional<std::string> version_txt;
  std::string notice;  // empty: the ticket is requested
};

class PlayBuildCheck : public PatchControls,
                       public ::testing::WithParamInterface<BuildCheckCase> {};

// The selected world, index 1, asks for c.required. A mismatch gives the notice, queues Check,
// starts nothing and keeps last_world; a match saves last_world and sets launching.
TEST_P(PlayBuildCheck, PlaysOnlyTheBuildTheWorldAsksFor) {
  const BuildCheckCase& c = GetParam();
  app->worlds = {world_of("other", "Aldermoor"), world_of("eu-2", "Cinderfall", c.required)};
  app->selected_world = 1;
  app->settings.last_world = "other";
  if (c.version_txt)
    write_version(*c.version_txt);
  publish(PatchState::UpToDate{.build = "1.2"});
  ASSERT_TRUE(ui.click("PLAY", frame));

  if (!c.notice.empty()) {
    EXPECT_EQ(app->notice, c.notice);
    EXPECT_EQ(commands(), std::vector{PatchCommand::Check});
    EXPECT_FALSE(app->launching);
    EXPECT_EQ(app->settings.last_world, "other");
    EXPECT_FALSE(app->events_rx.try_recv()) << "no ticket request";
    return;
  }
  // On a match, last_world is also written to the settings file, and no patch command is queued.
  EXPECT_TRUE(app->launching);
  EXPECT_EQ(app->settings.last_world, "eu-2");
  EXPECT_EQ(load_settings().last_world, "eu-2");
  EXPECT_TRUE(commands().empty());
  draw();
  // PLAY stays disabled as long as launching is set.
  EXPECT_FALSE(ui.find("PLAY")->enabled) << "while the ticket is asked for";
  // The ticket job ran against a backend that is not there.
  auto event = next_event();
  ASSERT_TRUE(event);
  ASSERT_TRUE(std::holds_alternative<AppEvent::TicketFailed>(event->value));
  // Applying TicketFailed clears launching and puts the connection error in the notice.
  app->apply(std::move(*event));
  EXPECT_FALSE(app->launching);
  EXPECT_TRUE(app->notice.starts_with("Cannot reach the server ("));
}

// version.txt is trimmed before comparing, so " 1.2\n" matches 1.2; 1.2.0 does not match 1.2 even
// though 1.2 is its prefix; an empty required build accepts any build, even with no version.txt.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayBuildCheck,
    ::testing::Values(
        BuildCheckCase{"missing_version_txt", "1.2", std::nullopt,
                       "This world requires build 1.2; you have none. Press Update first."},
        BuildCheckCase{"trimmed_match", "1.2", " 1.2\n", ""},
        BuildCheckCase{"longer_build", "1.2", "1.2.0",
                       "This world requires build 1.2; you have 1.2.0. Press Update first."},
        BuildCheckCase{"any_build_without_version_txt", "", std::nullopt, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// With no worlds, PLAY is still enabled, but its click sets no notice, queues no command and sends
// no request.
TEST_F(PatchControls, PlayWithoutWorldsDoesNothing) {
  publish(PatchState::UpToDate{.build = "1.2"});
  ASSERT_TRUE(ui.find("PLAY")->enabled);
  ASSERT_TRUE(ui.click("PLAY", frame));
  EXPECT_FALSE(app->launching);
  EXPECT_EQ(app->notice, "");
  EXPECT_TRUE(commands().empty());
  EXPECT_FALSE(app->events_rx.try_recv());
}

}  // namespace
}  // namespace dorva
