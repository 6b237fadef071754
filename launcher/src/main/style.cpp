#include "main/style.h"

namespace dorva {
namespace {

ImVec4 rgb(int r, int g, int b) {
  return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
}

}  // namespace

ImGuiStyle launcher_style(const ImGuiStyle& base) {
  ImGuiStyle style = base;
  ImGui::StyleColorsDark(&style);
  ImVec4* c = style.Colors;

  c[ImGuiCol_WindowBg] = rgb(12, 14, 21);  // panels
  c[ImGuiCol_PopupBg] = rgb(18, 20, 28);   // floating windows: tooltips
  c[ImGuiCol_Text] = rgb(232, 232, 228);

  // Only a selected line takes the selection fill; one under the pointer or pressed takes the
  // fill of any widget so (selectable_label keeps a selected line's fill in both).
  const ImVec4 selection = rgb(70, 60, 30);
  c[ImGuiCol_Header] = selection;
  c[ImGuiCol_TextSelectedBg] = selection;
  c[ImGuiCol_HeaderActive] = c[ImGuiCol_ButtonActive];

  const ImVec4 inactive = rgb(30, 34, 46);
  c[ImGuiCol_FrameBg] = inactive;
  c[ImGuiCol_Button] = inactive;

  const ImVec4 hovered = rgb(44, 48, 62);
  c[ImGuiCol_FrameBgHovered] = hovered;
  c[ImGuiCol_ButtonHovered] = hovered;
  c[ImGuiCol_HeaderHovered] = hovered;
  return style;
}

}  // namespace dorva
