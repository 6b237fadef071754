#include "main/screens/widgets.h"

#include <algorithm>
#include <string>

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
  if (style.wrap)
    ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  if (style.wrap)
    ImGui::PopTextWrapPos();
  pop_text_style(style);
}

ImVec2 label_size(std::string_view text, const TextStyle& style, float wrap_width) {
  if (style.size)
    ImGui::PushFont(font_of_size(*style.size));
  const ImVec2 size =
      ImGui::CalcTextSize(text.data(), text.data() + text.size(), false, wrap_width);
  if (style.size)
    ImGui::PopFont();
  return size;
}

ImVec2 button_size(std::string_view caption, const ButtonStyle& style) {
  const ImVec2 text = label_size(caption, style.text);
  const ImVec2 padding = ImGui::GetStyle().FramePadding;
  return {std::max(style.min_size.x, text.x + 2 * padding.x),
          std::max(style.min_size.y, text.y + 2 * padding.y)};
}

bool button(std::string_view caption, const ButtonStyle& style) {
  const ImVec2 size = button_size(caption, style);
  push_text_style(style.text);
  if (style.fill) {
    ImGui::PushStyleColor(ImGuiCol_Button, style.fill->idle);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, style.fill->hovered);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, style.fill->held);
  }
  // The caption is copied for its terminating zero; a caption never holds "##".
  const bool clicked = ImGui::Button(std::string(caption).c_str(), size);
  if (style.fill)
    ImGui::PopStyleColor(3);
  pop_text_style(style.text);
  return clicked;
}

bool selectable_label(std::string_view text, bool selected) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The text is drawn here rather than by the toolkit, which would read "##" in it as the start of
  // an identity.
  // A selected line keeps the selection fill under the pointer and while pressed.
  if (selected) {
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, ImGui::GetColorU32(ImGuiCol_Header));
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, ImGui::GetColorU32(ImGuiCol_Header));
  }
  const bool clicked = ImGui::Selectable("##line", selected, 0, ImGui::CalcTextSize(begin, end));
  if (selected)
    ImGui::PopStyleColor(2);
  if (ImGui::IsItemVisible())
    ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), begin, end);
  return clicked;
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
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const char* end = caption.data() + caption.size();
  // A button under the text makes the link a control of its own: Tab reaches it, and Space or
  // Enter opens it as a click does.
  ImGui::PushID(caption.data(), end);
  const bool clicked = ImGui::InvisibleButton("link", ImGui::CalcTextSize(caption.data(), end));
  ImGui::PopID();
  const bool lit = ImGui::IsItemHovered() || ImGui::IsItemFocused();
  if (ImGui::IsItemHovered())
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  ImGui::SetCursorScreenPos(start);
  label(caption, {.color = colors::link});
  if (lit) {
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImGui::GetWindowDrawList()->AddLine({min.x, max.y - 1}, {max.x, max.y - 1}, colors::link);
  }
  return clicked;
}

}  // namespace dorva
