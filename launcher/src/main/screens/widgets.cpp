#include "main/screens/widgets.h"

#include <algorithm>

#include "main/fonts.h"
#include "main/style.h"

namespace dorva {

void push_text_style(const TextStyle& style) {
  if (style.size)
    ImGui::PushFont(font_of_size(*style.size));
  if (style.color) {
    ImGui::PushStyleColor(ImGuiCol_Text, *style.color);
  } else if (style.strong) {
    ImGui::PushStyleColor(ImGuiCol_Text, colors::strong_text);
  }
}

void pop_text_style(const TextStyle& style) {
  if (style.color || style.strong)
    ImGui::PopStyleColor();
  if (style.size)
    ImGui::PopFont();
}

void add_space(float height) {
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + height);
}

void label(std::string_view text, const TextStyle& style) {
  push_text_style(style);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  pop_text_style(style);
}

void center_next_item(float left, float width, float item_width) {
  ImGui::SetCursorPosX(left + std::max(0.0f, (width - item_width) / 2));
}

void centered_label(std::string_view text, float left, float width, const TextStyle& style) {
  push_text_style(style);
  ImFont* font = ImGui::GetFont();
  const float size = ImGui::GetFontSize();
  const float scale = size / font->FontSize;
  const char* line = text.data();
  const char* const end = text.data() + text.size();
  // One label per wrapped line, so each line can be centred on its own.
  do {
    const char* line_end = font->CalcWordWrapPositionA(scale, line, end, width);
    if (line_end == line)
      line_end = std::min(end, line + 1);  // never stall on a wide glyph
    const char* next = line_end;
    while (next < end && (*next == ' ' || *next == '\n')) {
      const bool was_newline = *next == '\n';
      ++next;
      if (was_newline)
        break;
    }
    const float line_width = font->CalcTextSizeA(size, width, 0.0f, line, line_end).x;
    center_next_item(left, width, line_width);
    ImGui::TextUnformatted(line, line_end);
    line = next;
  } while (line < end);
  pop_text_style(style);
}

bool hyperlink(std::string_view caption) {
  label(caption, {.color = colors::link});
  const bool hovered = ImGui::IsItemHovered();
  if (hovered) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImGui::GetWindowDrawList()->AddLine({min.x, max.y - 1}, {max.x, max.y - 1}, colors::link);
  }
  return ImGui::IsItemClicked(ImGuiMouseButton_Left);
}

}  // namespace dorva
