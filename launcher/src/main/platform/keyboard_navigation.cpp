#include "main/platform/keyboard_navigation.h"

#include <imgui_internal.h>

#include <initializer_list>

namespace dorva {
namespace {

// Disabled controls a Tab press steps over at most, so that a panel of nothing but disabled
// controls ends the search.
constexpr int kMaxSkips = 64;

// The Tab step in progress: it goes on while it lands on disabled controls.
struct TabStep {
  const ImGuiContext* context = nullptr;
  int direction = 0;  // +1 forwards, -1 backwards, 0 none in progress
  ImGuiID from = 0;
  int skips = 0;
};
thread_local TabStep tab_step;

bool key_down(const ImGuiIO& io, ImGuiKey key) {
  const int index = io.KeyMap[key];
  return index >= 0 && index < IM_ARRAYSIZE(io.KeysDown) && io.KeysDown[index];
}

// Asks the toolkit for the next (or previous) item of the focused panel, any item at all.
void request_tab_step(ImGuiContext& g, int direction) {
  ImGui::NavMoveRequestSubmit(
      ImGuiDir_None, direction < 0 ? ImGuiDir_Up : ImGuiDir_Down,
      ImGuiNavMoveFlags_Tabbing | ImGuiNavMoveFlags_FocusApi,
      ImGuiScrollFlags_KeepVisibleEdgeX | ImGuiScrollFlags_KeepVisibleEdgeY);
  g.NavTabbingDir = direction;
  g.NavTabbingResultFirst.Clear();
  g.NavTabbingCounter = -1;
}

// Whether the item the last step landed on is disabled.
bool landed_on_disabled(const ImGuiContext& g) {
  for (const ImGuiNavItemData* result : {&g.NavMoveResultLocal, &g.NavTabbingResultFirst}) {
    if (result->ID != 0 && result->ID == g.NavId)
      return (result->InFlags & ImGuiItemFlags_Disabled) != 0;
  }
  return false;
}

}  // namespace

void enable_keyboard_navigation(ImGuiIO& io) {
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
}

bool new_frame_with_keyboard_navigation() {
  ImGuiIO& io = ImGui::GetIO();
  // Enter activates the focused control like Space. The toolkit activates nothing while a text
  // field is being edited, so Enter there still only leaves the field.
  if (key_down(io, ImGuiKey_Enter) || key_down(io, ImGuiKey_KeyPadEnter))
    io.NavInputs[ImGuiNavInput_Activate] = 1.0f;

  ImGui::NewFrame();

  ImGuiContext& g = *ImGui::GetCurrentContext();
  if (tab_step.context != &g)
    tab_step = {.context = &g};

  // The toolkit has just turned a Tab press into a tabbing request that only text fields answer.
  // Let every item answer it, and step on from a control that shows keyboard focus or was used
  // last (the toolkit would start again from the first field when no text field is being edited).
  if (g.NavMoveScoringItems && (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing) &&
      !(g.NavMoveFlags & ImGuiNavMoveFlags_FocusApi)) {
    g.NavMoveFlags |= ImGuiNavMoveFlags_FocusApi;
    if (g.NavTabbingDir == 0 && g.NavId != 0 &&
        (g.NavId == g.LastActiveId || !g.NavDisableHighlight))
      g.NavTabbingDir = +1;
    tab_step = {.context = &g, .direction = g.NavTabbingDir < 0 ? -1 : +1, .from = g.NavId};
    return false;
  }

  // The step landed on a disabled control: step on in the same direction.
  if (tab_step.direction != 0 && !g.NavMoveScoringItems) {
    if (landed_on_disabled(g) && g.NavId != tab_step.from && tab_step.skips < kMaxSkips) {
      ++tab_step.skips;
      request_tab_step(g, tab_step.direction);
      return true;
    }
    tab_step.direction = 0;
  }
  return false;
}

}  // namespace dorva
