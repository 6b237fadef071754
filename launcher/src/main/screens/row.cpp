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
  place(label_size(text, style));
  dorva::label(text, style);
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
