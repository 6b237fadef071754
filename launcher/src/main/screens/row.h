// One row of a panel: items side by side, each centred vertically in the row's height. Items go
// left to right from the row's start; after `from_right`, right to left from its end, so that the
// first of them sits at the right end. The cursor goes under the row when it ends.
//
//   Row row(44);
//   if (row.button("  PLAY  ", play_style)) play(app);
//   row.label("build 1.2", grey);
//   row.from_right();
//   if (row.button("Repair files")) ...
//
// A row whose left part shows texts from outside (errors, builds) keeps room for its right part
// and lets those labels wrap instead:
//
//   Row row(44, right_width, [&](Row& left) { ... the left part ... });
//   row.from_right();
//   ...
//
// The widgets are the ones of widgets.h; item queries (IsItemHovered...) work after each of them.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/screens/widgets.h"

namespace dorva {

class Row {
 public:
  // A row of `height` points at the cursor, across the window's content.
  explicit Row(float height);
  // A row whose left part `left` draws, in the room that the right part's first items, together
  // `right_width` points wide with the spacing between them, leave at the row's end. When the
  // left part is wider than that room, its labels share what its other items leave and each
  // wraps within its share (one that fits in an equal share keeps its width), and the row is as
  // high as the tallest of them, at least `height`. `left` is called twice: once unseen to
  // measure the left part, with every button unclicked, then to draw it.
  Row(float height, float right_width, const std::function<void(Row&)>& left);
  ~Row();
  Row(const Row&) = delete;
  Row& operator=(const Row&) = delete;

  // A label of the right-to-left part that finds no room whole is cut at its start: "…" and as
  // much of its end as fits (the most telling part of a path). It is left out when fewer than a
  // dozen of its characters would fit.
  void label(std::string_view text, const TextStyle& style = {});
  bool button(std::string_view caption, const ButtonStyle& style = {});
  // The toolkit's progress bar, `width` wide, with `text` on it; in the left part of a row that
  // keeps room for its right part, no wider than the room left before that.
  void progress_bar(float fraction, float width, std::string_view text);

  // The items from here on go right to left from the row's end.
  void from_right();

 private:
  // Puts the cursor where the next item of `size` goes and moves past it.
  void place(ImVec2 size);
  // A label of the left part as the measuring pass found it, and how it is drawn.
  struct MeasuredLabel {
    std::string text;
    TextStyle style;
    float width;  // unwrapped, then the width it takes
    float height;
    std::optional<float> wrap_width = std::nullopt;  // none: drawn on one line
  };

  // Gives the measured labels their widths in the room the right part leaves, and the row the
  // height they need.
  void share_room(float right_width);
  void right_label(std::string_view text, const TextStyle& style);

  ImVec2 start_;  // window coordinates
  float height_;
  float left_;   // where the next left-to-right item starts
  float right_;  // where the next right-to-left item ends
  bool right_to_left_ = false;
  bool measuring_ = false;         // placing the left part unseen
  std::optional<float> left_end_;  // where the left part must end, when it keeps room on the right
  std::vector<MeasuredLabel> labels_;
  std::size_t next_label_ = 0;  // the measured label drawn next
};

}  // namespace dorva
