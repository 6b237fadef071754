// The window shell: one SDL window with an OpenGL context, Dear ImGui on top, and the frame loop.
#pragma once

#include <expected>
#include <functional>
#include <string>

namespace dorva {

struct WindowOptions {
  std::string title;
  int width = 0;  // inner size, logical points
  int height = 0;
  int min_width = 0;
  int min_height = 0;
};

using FrameUpdate = std::function<void()>;

// Opens the window and runs frames until it is closed (or the process gets SIGTERM / SIGINT).
// `create` runs once with the toolkit ready, before the first frame, and gives the function that
// builds each frame. Frames follow input at once and come at least every 250 ms otherwise; in
// between, the thread sleeps. Input that waited reaches the toolkit a frame per change of a key or
// button (frame_input.h); the keyboard works every control (keyboard_navigation.h); a frame whose
// texts lack glyphs is laid out again with them before it is drawn (fonts.h). The error is the
// reason the window or its context could not be made.
std::expected<void, std::string> run_window(const WindowOptions& options,
                                            const std::function<FrameUpdate()>& create);

}  // namespace dorva
