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
// The widgets are the ones of widgets.h; item queries (IsItemHovered...) work after each of them.
#pragma once

#include <imgui.h>

#include <string_view>

#include "main/screens/widgets.h"

namespace dorva {

class Row {
 public:
  // A row of `height` points at the cursor, across the window's content.
  explicit Row(float height);
  ~Row();
  Row(const Row&) = delete;
  Row& operator=(const Row&) = delete;

  // A label of the right-to-left part that finds no room is cut where the left part ends.
  void label(std::string_view text, const TextStyle& style = {});
  bool button(std::string_view caption, const ButtonStyle& style = {});
  // The toolkit's progress bar, `width` wide, with `text` on it.
  void progress_bar(float fraction, float width, std::string_view text);

  // The items from here on go right to left from the row's end.
  void from_right();

 private:
  // Puts the cursor where the next item of `size` goes and moves past it.
  void place(ImVec2 size);

  ImVec2 start_;  // window coordinates
  float height_;
  float left_;   // where the next left-to-right item starts
  float right_;  // where the next right-to-left item ends
  bool right_to_left_ = false;
};

}  // namespace dorva
