// The row of the panels in real toolkit frames: the labels of its left part wrapping in the room
// its right part leaves, and a label of its right part cut to its end or left out.
#include "main/screens/row.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "main/headless_ui.h"

namespace dorva {
namespace {

using testing::DrawnText;

// A caption in the middle of a wide button reads apart from the label beside it.
const ButtonStyle kWideButton{.min_size = {80, 30}};

class RowLayout : public ::testing::Test {
 protected:
  // The size `label_size` gives, which it can only measure inside a frame.
  ImVec2 size_of(std::string_view text, const TextStyle& style = {}) {
    ImVec2 size;
    ui.frame([&] { size = label_size(text, style); });
    return size;
  }
  float button_width(std::string_view caption) {
    float width = 0;
    ui.frame([&] { width = button_size(caption).x; });
    return width;
  }

  // One frame of a window `width` wide, holding `contents` and a label "after" under it.
  void draw(float width, const std::function<void()>& contents) {
    frame_ = [=] {
      ImGui::SetNextWindowPos({0, 0});
      ImGui::SetNextWindowSize({width, 400});
      ImGui::Begin("row", nullptr,
                   ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
      contents();
      label("after");
      ImGui::End();
    };
    ui.frame(frame_);
  }
  static float padding() { return ImGui::GetStyle().WindowPadding.x; }
  static float spacing() { return ImGui::GetStyle().ItemSpacing.x; }

  // The drawn lines of a text that starts with `start`, each line a text of its own.
  std::vector<DrawnText> lines_from(std::string_view start, std::size_t count) const {
    std::vector<DrawnText> lines;
    for (DrawnText& t : ui.texts()) {
      if (lines.empty() && !t.text.starts_with(start))
        continue;
      if (lines.size() < count)
        lines.push_back(std::move(t));
    }
    return lines;
  }

  testing::HeadlessUi ui;
  std::function<void()> frame_;
};

TEST_F(RowLayout, ARightLabelWithoutRoomShowsItsEndOrNothing) {
  const std::string text = "Install dir: /home/ana/.local/share/dorvantelm/game";
  const TextStyle style{.size = 11};
  const auto end_of = [&](std::size_t characters) {
    return "\u2026" + text.substr(text.size() - characters);
  };
  struct Case {
    const char* name;
    float room;
    std::string shows;  // empty: left out
  };
  const Case cases[] = {
      {"room_for_all", size_of(text, style).x, text},
      {"room_for_twenty", size_of(end_of(20), style).x, end_of(20)},
      {"room_for_a_dozen", size_of(end_of(12), style).x, end_of(12)},
      {"room_for_less_than_a_dozen", size_of(end_of(12), style).x - 1, ""},
      {"no_room", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The room of a row with nothing else in it: the window's content.
    draw(c.room + 2 * padding(), [&] {
      Row row(20);
      row.from_right();
      row.label(text, style);
    });
    const auto texts = ui.texts();
    if (c.shows.empty()) {
      EXPECT_FALSE(ui.shows("game"));
      EXPECT_FALSE(ui.shows("\u2026"));
      continue;
    }
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts.front().text, c.shows);
    EXPECT_GE(texts.front().text_rect.Min.x, padding());
  }
}

TEST_F(RowLayout, LeftLabelsShareTheRoomTheRightPartLeavesAndTheRowGrows) {
  const std::string short_label = "build 1.2";
  const std::string long_label(40, 'w');
  const std::string words =
      "every word of this label wraps in its half of the room and never runs under the button";
  const float width = 600;
  const float right_width = button_width("Repair");
  struct Case {
    const char* name;
    std::string first, second;
    bool equal_halves;  // both wider than half the room
  };
  const Case cases[] = {
      {"a_short_label_keeps_its_width", short_label, words, false},
      {"two_long_labels_take_half_each", long_label, words, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    draw(width, [&] {
      Row row(30, right_width, [&](Row& left) {
        left.button("Go", kWideButton);
        left.label(c.first);
        left.label(c.second);
      });
      row.from_right();
      row.button("Repair");
    });
    const auto go = ui.find("Go");
    const auto repair = ui.find("Repair");
    const auto after = ui.find("after");
    ASSERT_TRUE(go && repair && after);
    const float room_start = go->rect.Max.x + spacing();
    const float room_end = repair->rect.Min.x - spacing();

    const auto first = lines_from(c.first.substr(0, 5), 1);
    ASSERT_EQ(first.size(), 1u);
    const auto second = lines_from(words.substr(0, 5), 20);
    ASSERT_GT(second.size(), 1u);
    float bottom = 0;
    std::string drawn;
    for (const auto& line : second) {
      if (!words.starts_with(drawn + line.text))
        break;
      drawn += line.text + " ";
      EXPECT_GE(line.text_rect.Min.x, first.front().text_rect.Max.x + spacing()) << line.text;
      EXPECT_LT(line.text_rect.Max.x, room_end) << line.text;
      bottom = std::max(bottom, line.text_rect.Max.y);
    }
    EXPECT_EQ(drawn, words + " ") << "every word, in order";
    if (c.equal_halves) {
      const float half = (room_end - room_start - spacing()) / 2;
      EXPECT_NEAR(second.front().text_rect.Min.x, room_start + half + spacing(), 1.0f);
    } else {
      EXPECT_EQ(first.front().text, c.first) << "whole, on one line";
    }
    // The row as high as the wrapped label, its items centred in it.
    EXPECT_GT(after->text_rect.Min.y, bottom);
    const float middle = (second.front().text_rect.Min.y + bottom) / 2;
    EXPECT_NEAR(go->rect.GetCenter().y, middle, 1.0f);
    EXPECT_NEAR(repair->rect.GetCenter().y, middle, 1.0f);
  }
}

TEST_F(RowLayout, AButtonOfTheMeasuredLeftPartIsClickedOnce) {
  int clicks = 0;
  const auto contents = [&] {
    Row row(30, 0, [&](Row& left) {
      if (left.button("Go"))
        ++clicks;
    });
  };
  draw(400, contents);
  ASSERT_TRUE(ui.click("Go", frame_));
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace dorva
