#include "main/screens/row.h"

#include <cmath>
#include <string>

namespace dorva {

Row::Row(float height)
    : start_(ImGui::GetCursorPos()),
      height_(height),
      left_(start_.x),
      right_(ImGui::GetContentRegionMax().x) {}

Row::~Row() {
  // The row as one item of its full height, so what follows starts under it.
  ImGui::SetCursorPos(start_);
  ImGui::Dummy({0, height_});
}

void Row::from_right() {
  right_to_left_ = true;
}

void Row::place(ImVec2 size) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  float x;
  if (right_to_left_) {
    x = right_ - size.x;
    right_ = x - spacing;
  } else {
    x = left_;
    left_ = x + size.x + spacing;
  }
  ImGui::SetCursorPos({std::floor(x), std::floor(start_.y + (height_ - size.y) / 2)});
}

void Row::label(std::string_view text, const TextStyle& style) {
  const ImVec2 size = label_size(text, style);
  const float room_left = left_, room_right = right_;
  place(size);
  if (!right_to_left_ || room_right - size.x >= room_left) {
    dorva::label(text, style);
    return;
  }
  // Wider than the room between the two parts: it is cut where the left part ends, so its end
  // (the most telling part of a path) shows.
  const ImVec2 window = ImGui::GetWindowPos();
  ImGui::PushClipRect({window.x + room_left, window.y + start_.y},
                      {window.x + room_right, window.y + start_.y + height_}, true);
  dorva::label(text, style);
  ImGui::PopClipRect();
}

bool Row::button(std::string_view caption, const ButtonStyle& style) {
  place(button_size(caption, style));
  return dorva::button(caption, style);
}

void Row::progress_bar(float fraction, float width, std::string_view text) {
  place({width, ImGui::GetFrameHeight()});
  ImGui::ProgressBar(fraction, {width, 0}, std::string(text).c_str());
}

}  // namespace dorva
