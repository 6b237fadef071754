#include "main/platform/keyboard_navigation.h"

#include <imgui_internal.h>

namespace dorva {
namespace {

bool key_down(const ImGuiIO& io, ImGuiKey key) {
  const int index = io.KeyMap[key];
  return index >= 0 && index < IM_ARRAYSIZE(io.KeysDown) && io.KeysDown[index];
}

}  // namespace

void enable_keyboard_navigation(ImGuiIO& io) {
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
}

void new_frame_with_keyboard_navigation() {
  ImGuiIO& io = ImGui::GetIO();
  // Enter activates the focused control like Space. The toolkit activates nothing while a text
  // field is being edited, so Enter there still only leaves the field.
  if (key_down(io, ImGuiKey_Enter) || key_down(io, ImGuiKey_KeyPadEnter))
    io.NavInputs[ImGuiNavInput_Activate] = 1.0f;

  ImGui::NewFrame();

  // The toolkit has just turned a Tab press into a tabbing request that only text fields answer.
  // Let every item answer it, and step on from a control that shows keyboard focus (the toolkit
  // would start again from the first field when no text field is being edited).
  ImGuiContext& g = *ImGui::GetCurrentContext();
  if (g.NavMoveScoringItems && (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing) &&
      !(g.NavMoveFlags & ImGuiNavMoveFlags_FocusApi)) {
    g.NavMoveFlags |= ImGuiNavMoveFlags_FocusApi;
    if (g.NavTabbingDir == 0 && g.NavId != 0 &&
        (g.NavId == g.LastActiveId || !g.NavDisableHighlight))
      g.NavTabbingDir = +1;
  }
}

}  // namespace dorva
