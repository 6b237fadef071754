/*
 * Places the window's panels in the main viewport's work area, the free rectangle between
 * free_min_ and free_max_. Edge panels are pinned at an anchor with the full free width and grow
 * with their contents; the central panel fills the free rectangle exactly. Here that rectangle is
 * set only in the constructor, from the viewport as it is when the layout is made.
 */
#include "main/screens/panels.h"

#include <algorithm>
#include <cfloat>

namespace dorva {
namespace {

// No title bar, scrolling or moving, no saved state; a focused panel is not raised above the
// others, nor focused when it appears.
constexpr ImGuiWindowFlags kPanelFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing;

}  // namespace

PanelLayout::PanelLayout() {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  free_min_ = viewport->WorkPos;
  free_max_ = {viewport->WorkPos.x + viewport->WorkSize.x,
               viewport->WorkPos.y + viewport->WorkSize.y};
}

void PanelLayout::begin_edge_panel(const char* id, ImVec2 anchor, ImVec2 pivot, float min_height) {
  const float width = free_max_.x - free_min_.x;
  ImGui::SetNextWindowPos(anchor, ImGuiCond_Always, pivot);
  // A height of 0 lets the panel fit its contents, within the limits.
  ImGui::SetNextWindowSize({width, 0.0f}, ImGuiCond_Always);
  // The width is locked at the free width both ways; only the height varies, from min_height up.
  ImGui::SetNextWindowSizeConstraints({width, min_height}, {width, FLT_MAX});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::Begin(id, nullptr, kPanelFlags | ImGuiWindowFlags_AlwaysAutoResize);
  // Popped right after Begin: the border size is read when the window begins, so later windows
  // keep the usual border.
  ImGui::PopStyleVar();
}

float PanelLayout::end_edge_panel(bool separator_below) {
  const ImVec2 pos = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  // The separator line along the panel's inner edge.
  const float y = separator_below ? pos.y + size.y - 1.0f : pos.y;
  // The full-screen clip lets the line lie on the panel's edge, which the window's own clip
  // rectangle could cut.
  ImGui::GetWindowDrawList()->PushClipRectFullScreen();
  ImGui::GetWindowDrawList()->AddLine({pos.x, y + 0.5f}, {pos.x + size.x, y + 0.5f},
                                      ImGui::GetColorU32(ImGuiCol_Separator));
  ImGui::GetWindowDrawList()->PopClipRect();
  ImGui::End();
  // The height the panel took this frame, after its contents sized it.
  return size.y;
}

void PanelLayout::begin_central_panel(const char* id) {
  ImGui::SetNextWindowPos(free_min_, ImGuiCond_Always);
  // A negative free height is clamped to 0.
  ImGui::SetNextWindowSize({free_max_.x - free_min_.x, std::max(0.0f, free_max_.y - free_min_.y)},
                           ImGuiCond_Always);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::Begin(id, nullptr, kPanelFlags);
  ImGui::PopStyleVar();
}

}  // namespace dorva
