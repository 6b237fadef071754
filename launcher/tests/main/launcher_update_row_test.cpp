// The launcher-update row in real toolkit frames: the offer, the button, the spinner while the
// self-update runs, and its error.
#include "main/screens/launcher_update.h"

#include <gtest/gtest.h>

#include "main/app_fixture.h"
#include "main/headless_ui.h"
#include "main/style.h"

namespace dorva {
namespace {

using testing::AppFixture;
using testing::HeadlessUi;

// The offer is version 9.9.9 with digest "ab12". The row is drawn alone in an 860 by 40 window
// with no decoration.
class LauncherUpdateRow : public ::testing::Test, protected AppFixture {
 protected:
  void SetUp() override {
    make_app();
    app->launcher_update = LauncherUpdateOffer{"9.9.9", "ab12"};
    // The mouse is parked off-screen so no button is hovered. Hovered buttons use ImGui's hovered
    // color, which buttons() would not find.
    ImGui::GetIO().MousePos = {-1000, -1000};
    draw();
  }

  void draw() { ui.frame(row); }
  bool shows(std::string_view text) const { return ui.shows(text); }
  // The row's one button: the only area in the button fill.
  std::vector<ImRect> buttons() const {
    // A button is found by its plain fill color, ImGuiCol_Button, which only the row's button uses
    // here.
    return ui.areas_of_color(ImGui::GetColorU32(ImGuiCol_Button));
  }

  HeadlessUi ui;
  std::function<void()> row = [this] {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({860, 40});
    ImGui::Begin("launcher_update", nullptr, ImGuiWindowFlags_NoDecoration);
    launcher_update_row(*app, "9.9.9");
    ImGui::End();
  };
};

TEST_F(LauncherUpdateRow, OffersTheVersionWithAButton) {
  EXPECT_TRUE(shows("Launcher update available (v9.9.9)"));
  EXPECT_TRUE(shows("Update & restart"));
  // Gold text for the offer, and no red because no error is set.
  EXPECT_FALSE(ui.areas_of_color(colors::gold).empty());
  EXPECT_EQ(buttons().size(), 1u);
  EXPECT_TRUE(ui.areas_of_color(colors::red).empty());
}

TEST_F(LauncherUpdateRow, TheButtonStartsTheSelfUpdateAndShowsItsError) {
  // An earlier error is set to show that pressing the button clears it.
  app->self_update_error = "an earlier failure";
  draw();
  ASSERT_EQ(buttons().size(), 1u);
  ui.click(buttons()[0].GetCenter(), row);
  EXPECT_TRUE(app->self_updating);
  EXPECT_EQ(app->self_update_error, "");
  EXPECT_EQ(app->launcher_update->version, "9.9.9") << "the offer stays";

  draw();
  // While the self-update runs, the button gives way to "updating..." and a grey spinner.
  EXPECT_TRUE(shows("updating..."));
  EXPECT_FALSE(shows("Update & restart"));
  EXPECT_FALSE(ui.areas_of_color(colors::grey).empty());

  // Nothing listens at the backend's address, so the download fails.
  auto event = next_event();
  ASSERT_TRUE(event);
  ASSERT_TRUE(std::holds_alternative<AppEvent::SelfUpdateFailed>(event->value));
  // Applying the failure clears self_updating and stores the message. The next frame then shows
  // the button again with the error in red.
  app->apply(std::move(*event));
  EXPECT_FALSE(app->self_updating);
  EXPECT_TRUE(app->self_update_error.starts_with("download failed: Cannot reach the server ("))
      << app->self_update_error;

  draw();
  EXPECT_TRUE(shows("Update & restart"));
  EXPECT_TRUE(shows("download failed: Cannot reach"));
  EXPECT_FALSE(ui.areas_of_color(colors::red).empty());
}

TEST_F(LauncherUpdateRow, ALongErrorWrapsWithinTheWindowRightOfTheButton) {
  const std::string error =
      "download failed: Cannot reach the server (Failed to connect to 127.0.0.1 port 9 after 0 "
      "ms: Could not connect to server) - the rest of a long reason that a player must still be "
      "able to read to its very last word";
  app->self_update_error = error;
  // The panel fits its contents, so it shows from its second frame on.
  ui.frame([&] { app->update(); });
  ui.frame([&] { app->update(); });

  std::vector<std::string> lines;
  std::vector<ImRect> boxes;
  // Red texts are the error's wrapped lines.
  for (const auto& text : ui.texts()) {
    if (text.color == colors::red) {
      lines.push_back(text.text);
      boxes.push_back(text.text_rect);
    }
  }
  ASSERT_GE(lines.size(), 2u) << "one line of " << error.size() << " characters";
  // Joining the lines with single spaces must give the whole error back, so the wrapping breaks
  // only at spaces and drops no words.
  std::string joined = lines[0];
  for (std::size_t i = 1; i < lines.size(); ++i)
    joined += ' ' + lines[i];
  EXPECT_EQ(joined, error) << "every word is drawn";

  const auto button = ui.find("Update & restart");
  ASSERT_TRUE(button);
  // Each line ends inside the 860-wide window, starts within a pixel of the first line's x, and
  // starts right of the button.
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_LE(boxes[i].Max.x, 860.0f) << lines[i];
    EXPECT_NEAR(boxes[i].Min.x, boxes[0].Min.x, 1.0f) << lines[i];
    EXPECT_GT(boxes[i].Min.x, button->rect.Max.x) << lines[i];
  }
  EXPECT_NEAR(boxes[0].Min.y, button->text_rect.Min.y, 1.0f) << "the first line sits on the row";
}

TEST_F(LauncherUpdateRow, TheSpinnerTurnsWithTime) {
  // self_updating draws the spinner in place of the button.
  app->self_updating = true;
  const auto drawing = [&] {
    draw();
    const ImDrawList& list = *ImGui::GetDrawData()->CmdLists[0];
    return std::vector<ImDrawVert>(list.VtxBuffer.begin(), list.VtxBuffer.end());
  };
  const auto first = drawing();
  // A quarter second passes between the frames. The vertex count must stay the same while the
  // positions differ, which shows the spinner moved rather than changed shape.
  ImGui::GetIO().DeltaTime = 0.25f;
  const auto later = drawing();
  ASSERT_EQ(first.size(), later.size());
  EXPECT_FALSE(std::equal(first.begin(), first.end(), later.begin(), [](auto& a, auto& b) {
    return a.pos.x == b.pos.x && a.pos.y == b.pos.y;
  }));
}

TEST_F(LauncherUpdateRow, TheFrameUpdateShowsItAboveTheSignInScreen) {
  // The panel fits its contents, so it shows from its second frame on.
  ui.frame([&] { app->update(); });
  ui.frame([&] { app->update(); });
  // The offer shows through the app's own frame update, without the row being drawn directly.
  EXPECT_TRUE(shows("Launcher update available (v9.9.9)"));
}

}  // namespace
}  // namespace dorva
