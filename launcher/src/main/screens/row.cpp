#include "main/screens/row.h"

#include <algorithm>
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
  // The bar's own text would end at a "##" in a file name, so the text is drawn here, where the
  // toolkit puts it: after the fill, inside the bar, centred in its height.
  ImGui::ProgressBar(fraction, {width, 0}, "");
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  const ImGuiStyle& style = ImGui::GetStyle();
  const char* end = text.data() + text.size();
  const ImVec2 size = ImGui::CalcTextSize(text.data(), end);
  const float fill_end = min.x + (max.x - min.x) * std::clamp(fraction, 0.0f, 1.0f);
  const float x = std::clamp(fill_end + style.ItemSpacing.x, min.x,
                             std::max(min.x, max.x - size.x - style.ItemInnerSpacing.x));
  const ImVec4 clip{min.x, min.y, max.x, max.y};
  ImGui::GetWindowDrawList()->AddText(
      ImGui::GetFont(), ImGui::GetFontSize(), {x, min.y + (max.y - min.y - size.y) * 0.5f},
      ImGui::GetColorU32(ImGuiCol_Text), text.data(), end, 0.0f, &clip);
}

}  // namespace dorva
