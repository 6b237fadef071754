// The news and worlds columns in real toolkit frames: texts, colours, the status words and the
// selection.
#include "main/screens/news_and_worlds.h"

#include <gtest/gtest.h>

#include "main/signed_in_window.h"

namespace dorva {
namespace {

using testing::world_of;
using NewsAndWorlds = testing::SignedInWindow;

// Runs on the fixture's first frame, where the test has set no news and no worlds: each column
// shows a grey line saying why it is empty, and the framed Refresh button still sits below the
// worlds' line.
TEST_F(NewsAndWorlds, EmptyListsSayWhyAndKeepTheRefreshButton) {
  const auto news = ui.find("Quiet on the orlane.");
  const auto worlds = ui.find("No worlds are visible.");
  const auto refresh = ui.find("Refresh");
  ASSERT_TRUE(news && worlds && refresh);
  EXPECT_EQ(news->color, colors::grey);
  EXPECT_EQ(worlds->color, colors::grey);
  EXPECT_TRUE(refresh->framed);
  EXPECT_GT(refresh->rect.Min.y, worlds->rect.Max.y);
  // Two columns of equal width: the worlds start at the middle of the panel.
  const auto news_heading = ui.find("News");
  const auto worlds_heading = ui.find("Worlds");
  ASSERT_TRUE(news_heading && worlds_heading);
  EXPECT_EQ(news_heading->color, colors::gold);
  EXPECT_EQ(news_heading->size, heading_text_size);
  // Worked number: (860 - 16) / 2 + 4 = 426 pixels from the news heading's left edge to the worlds
  // heading's, allowing 1.5 pixels either way.
  EXPECT_NEAR(worlds_heading->rect.Min.x - news_heading->rect.Min.x, (860.0f - 16) / 2 + 4, 1.5f);
}

// Posts are drawn in list order: the first title in gold, then its body at 12.5 pixels in the
// toolkit's usual text colour, then the next title lower down.
TEST_F(NewsAndWorlds, PostsShowTitleAndBodyInOrder) {
  app->news = {{"Winter festival", "Snow has reached the northern cities.", 2},
               {"Patch notes", "Faster loading.", 1}};
  draw();
  const auto first = ui.find("Winter festival");
  const auto body = ui.find("Snow has reached the northern cities.");
  const auto second = ui.find("Patch notes");
  ASSERT_TRUE(first && body && second);
  EXPECT_EQ(first->color, colors::gold);
  EXPECT_EQ(body->size, 12.5f);
  EXPECT_EQ(body->color, ImGui::GetColorU32(ImGuiCol_Text));
  EXPECT_LT(first->rect.Max.y, body->rect.Min.y);
  EXPECT_LT(body->rect.Max.y, second->rect.Min.y);
  // Any post replaces the empty-column line.
  EXPECT_FALSE(ui.find("Quiet on the orlane."));
}

// One row per combination of the two flags, with the first word of the world's second line and the
// colour that line must have.
struct StatusCase {
  bool maintenance;
  bool online;
  const char* word;
  ImU32 color;
};

TEST_F(NewsAndWorlds, TheStatusWordFollowsMaintenanceThenOnline) {
  // Both maintenance rows expect the same word and colour whatever online says, so maintenance is
  // decided before online.
  const StatusCase cases[] = {{true, true, "maintenance", colors::gold},
                              {true, false, "maintenance", colors::gold},
                              {false, true, "online", colors::green},
                              {false, false, "offline", colors::red}};
  for (const StatusCase& c : cases) {
    WorldInfo w = world_of("eu-1", "Aldermoor", "1.2");
    w.maintenance = c.maintenance;
    w.online = c.online;
    app->worlds = {w};
    draw();
    // The second line reads the status word, an em dash, Standard, another em dash and the build,
    // all in one colour at 11 pixels.
    const auto second_line = ui.find(std::string(c.word) + " \u2014 Standard \u2014 build 1.2");
    ASSERT_TRUE(second_line) << c.word;
    EXPECT_EQ(second_line->color, c.color) << c.word;
    EXPECT_EQ(second_line->size, 11.0f);
  }
}

// Population and capacity are printed without clamping: -5 of 10 and 2500 of 2000 both show as
// given, and the first world, made without a build string, reads build any.
TEST_F(NewsAndWorlds, NumbersStandAsTheyCameAndAnEmptyBuildIsAny) {
  WorldInfo negative = world_of("a", "Aldermoor");
  negative.population = -5;
  negative.max_population = 10;
  WorldInfo overfull = world_of("b", "Brightwater", "1.0.0");
  overfull.population = 2500;
  overfull.region = "US";
  app->worlds = {negative, overfull};
  draw();
  EXPECT_TRUE(ui.find("Aldermoor  (-5 / 10)  [EU]"));
  EXPECT_TRUE(ui.find("online \u2014 Standard \u2014 build any"));
  EXPECT_TRUE(ui.find("Brightwater  (2500 / 2000)  [US]"));
  EXPECT_TRUE(ui.find("online \u2014 Standard \u2014 build 1.0.0"));
  EXPECT_FALSE(ui.find("No worlds are visible."));
}

// The two worlds draw the same line, so the checks pick them by occurrence; before the click,
// occurrence 0 is framed as selected.
TEST_F(NewsAndWorlds, AClickSelectsItsOwnLineOfTwoEqualOnesFromTheNextFrame) {
  app->settings.last_world = "first";
  app->worlds = {world_of("first", "Same"), world_of("second", "Same")};
  app->selected_world = 0;
  draw();
  const std::string line = "Same  (100 / 2000)  [EU]";
  ASSERT_EQ(ui.find_all(line).size(), 2u);
  EXPECT_TRUE(ui.find(line, 0)->framed) << "the selected line";
  EXPECT_FALSE(ui.find(line, 1)->framed);

  // Clicking the second occurrence selects world 1 but leaves last_world and the settings file
  // alone, so a selection by itself saves nothing.
  ASSERT_TRUE(ui.click(line, frame, 1));
  EXPECT_EQ(app->selected_world, 1u);
  EXPECT_EQ(app->settings.last_world, "first");
  EXPECT_FALSE(std::filesystem::exists(settings_path()));
  // The framing is read after one more frame with the pointer away, and by then it has moved to
  // the second line.
  pointer_away();
  EXPECT_FALSE(ui.find(line, 0)->framed);
  EXPECT_TRUE(ui.find(line, 1)->framed);
}

TEST_F(NewsAndWorlds, OnlyTheSelectedLineHasTheSelectionFill) {
  const ImU32 selection = IM_COL32(70, 60, 30, 255);
  const ImU32 hovered = IM_COL32(44, 48, 62, 255);
  // The fills drawn under the line's text.
  const auto fills_under = [&](std::string_view line) {
    const ImRect text = ui.find(line)->text_rect;
    std::vector<ImU32> fills;
    // Tries the selection colour before the hover colour and keeps each one that has an area
    // wholly containing the line's text box.
    for (const ImU32 color : {selection, hovered}) {
      for (const ImRect& area : ui.areas_of_color(color))
        if (area.Contains(text))
          fills.push_back(color);
    }
    return fills;
  };
  app->worlds = {world_of("a", "Aldermoor"), world_of("b", "Brightwater")};
  app->selected_world = 0;
  draw();
  const std::string selected = "Aldermoor  (100 / 2000)  [EU]";
  const std::string other = "Brightwater  (100 / 2000)  [EU]";
  EXPECT_EQ(fills_under(selected), std::vector{selection});
  EXPECT_EQ(fills_under(other), std::vector<ImU32>{});

  // Hovering the unselected line gives it the hover fill and leaves the selected line's fill as it
  // was.
  ASSERT_TRUE(ui.hover(other, frame));
  EXPECT_EQ(fills_under(other), std::vector{hovered}) << "the line under the pointer";
  EXPECT_EQ(fills_under(selected), std::vector{selection});

  // Held down, the line is not selected and does not look so; let go elsewhere, it stays so.
  ImGui::GetIO().MouseDown[0] = true;
  draw();
  EXPECT_EQ(fills_under(other), std::vector<ImU32>{}) << "the line held down";
  EXPECT_EQ(fills_under(selected), std::vector{selection});
  // The pointer leaves before the button is released, so the release is no click and the selection
  // stays on world 0.
  ImGui::GetIO().MousePos = {-1000, -1000};
  draw();
  ImGui::GetIO().MouseDown[0] = false;
  draw();
  ASSERT_EQ(app->selected_world, 0u);

  // Under the pointer, the selected line keeps only the selection fill, with no hover fill on top.
  ASSERT_TRUE(ui.hover(selected, frame));
  EXPECT_EQ(fills_under(selected), std::vector{selection}) << "the selected line under the pointer";
  EXPECT_EQ(fills_under(other), std::vector<ImU32>{});
}

// An index past the end of the list frames no line.
TEST_F(NewsAndWorlds, ASelectionPastTheEndShowsNoLineSelected) {
  app->worlds = {world_of("a", "Aldermoor")};
  app->selected_world = 3;
  draw();
  EXPECT_FALSE(ui.find("Aldermoor  (100 / 2000)  [EU]")->framed);
}

// In the toolkit's labels "##" and "###" start a hidden ID part, and in its formatted text "%s" is
// a directive; the names must still show whole, and a click on the second line must select world
// 1.
TEST_F(NewsAndWorlds, NamesAreShownAsTheyStand) {
  app->worlds = {world_of("a", "Odd##name %s"), world_of("b", "Odd###name")};
  draw();
  EXPECT_TRUE(ui.find("Odd##name %s  (100 / 2000)  [EU]"));
  ASSERT_TRUE(ui.click("Odd###name  (100 / 2000)  [EU]", frame));
  EXPECT_EQ(app->selected_world, 1u);
}

}  // namespace
}  // namespace dorva
