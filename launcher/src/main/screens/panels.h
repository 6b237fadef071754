// The window's panels for one frame: fixed, undecorated toolkit windows placed from the viewport.
// Top panels take the top edge in the order laid out, the bottom panel the bottom edge, and the
// central panel what is left.
#pragma once

#include <imgui.h>

#include <utility>

namespace dorva {

class PanelLayout {
 public:
  PanelLayout();  // the whole main viewport is free

  // A panel as high as its contents (at least `min_height`), across the whole width.
  template <class Contents>
  void top(const char* id, Contents&& contents, float min_height = 20.0f) {
    begin_edge_panel(id, {free_min_.x, free_min_.y}, {0.0f, 0.0f}, min_height);
    std::forward<Contents>(contents)();
    free_min_.y += end_edge_panel(true);
  }

  template <class Contents>
  void bottom(const char* id, Contents&& contents, float min_height = 20.0f) {
    begin_edge_panel(id, {free_min_.x, free_max_.y}, {0.0f, 1.0f}, min_height);
    std::forward<Contents>(contents)();
    free_max_.y -= end_edge_panel(false);
  }

  // The rest of the window.
  template <class Contents>
  void central(const char* id, Contents&& contents) {
    begin_central_panel(id);
    std::forward<Contents>(contents)();
    ImGui::End();
  }

 private:
  void begin_edge_panel(const char* id, ImVec2 anchor, ImVec2 pivot, float min_height);
  float end_edge_panel(bool separator_below);  // gives the panel's height
  void begin_central_panel(const char* id);

  ImVec2 free_min_;
  ImVec2 free_max_;
};

}  // namespace dorva
