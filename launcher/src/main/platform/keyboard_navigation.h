// Working the window from the keyboard: Tab and Shift+Tab step through every field and control of
// the focused panel, and Space or Enter activates the focused control, as a click does. In a text
// field, Enter keeps its own meaning (it leaves the field).
#pragma once

#include <imgui.h>

namespace dorva {

// Turns the toolkit's keyboard navigation on for the context of `io`.
void enable_keyboard_navigation(ImGuiIO& io);

// ImGui::NewFrame for a context with keyboard navigation: call it in its place. Dear ImGui 1.86
// by itself tabs only between text fields and activates a control with Space alone. A Tab step
// passes over disabled controls, one frame each: true when the focus is still moving and the next
// frame should follow at once.
bool new_frame_with_keyboard_navigation();

}  // namespace dorva
