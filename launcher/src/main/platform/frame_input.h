// The input each frame hands the toolkit. Dear ImGui 1.86 keeps only whether a key or mouse button
// is down when a frame starts, so a press and its release handed over before one frame would leave
// no trace: a quick Enter, Backspace or Tab, or a click, while the user-interface thread was busy.
// Each frame therefore takes the waiting events in order only up to the second change of one key
// or button; the rest wait, in order, for the frames that follow at once.
#pragma once

#include <SDL.h>
#include <imgui.h>

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace dorva {

// How many events from the front of `events` one frame takes: all of them, or those before the
// first event that would change a key or mouse button that one of them already changed. Typed text
// that follows a press of an editing key (Backspace, Delete, Enter, Tab, Escape, the arrows, Home,
// End, Page Up and Down, Insert, or any key with Ctrl) waits as well, since the toolkit applies a
// frame's typed text before its keys. Key repeats change nothing. At least one event is taken from
// a non-empty list.
std::size_t events_for_one_frame(std::span<const SDL_Event> events);

class FrameInput {
 public:
  // What the events handed over for one frame asked of the window.
  struct Handed {
    bool quit = false;            // the window was closed, or the program asked to stop
    bool window_changed = false;  // shown, exposed, resized...: what is on screen may be lost
  };

  // For the window `window_id`, whose toolkit SDL layer is set up.
  explicit FrameInput(Uint32 window_id) : window_id_(window_id) {}

  // Takes everything SDL has waiting, after waiting up to `timeout_ms` for an event when none is
  // held back, and hands the toolkit this frame's share of the events (see
  // `events_for_one_frame`) in their order. The rest stay held for the next frame.
  Handed hand_over(Uint32 timeout_ms);

  // True while events wait for a later frame: that frame should follow without waiting.
  bool holds_events() const { return !held_.empty(); }

  // Call after the toolkit SDL layer's NewFrame: sets the mouse buttons as the handed events left
  // them (the SDL layer reads the buttons as they are now) and, when a button changed in this
  // frame, the pointer to where it did.
  void apply_to(ImGuiIO& io) const;

 private:
  void deliver(const SDL_Event& event, Handed& handed);

  Uint32 window_id_;
  std::vector<SDL_Event> held_;
  std::array<bool, 3> buttons_{};  // left, right, middle, as the handed events left them
  bool button_changed_ = false;    // in the last frame's share
  ImVec2 button_pos_{};
};

}  // namespace dorva
