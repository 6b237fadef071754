/*
 * Splits the waiting SDL events into per-frame shares, so that no press and release of one key or
 * button land in the same frame. hand_over gathers events into held_ and asks events_for_one_frame
 * how many to take. It passes those to deliver, which feeds the toolkit's SDL layer and records
 * quit, window changes, modifiers and button state, and it keeps the rest. apply_to then writes
 * that recorded button state over what the SDL layer read, so it must run after the layer's
 * NewFrame.
 */
#include "main/platform/frame_input.h"

#include <imgui_impl_sdl.h>

#include <bitset>
#include <optional>

namespace dorva {
namespace {

// The ImGuiIO index of an SDL mouse button the toolkit follows.
std::optional<int> button_index(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return std::nullopt;
  }
}

// Keys the toolkit acts on in a text field, rather than taking their text.
bool is_editing_key(const SDL_Keysym& key) {
  if (key.mod & KMOD_CTRL)
    return true;
  switch (key.scancode) {
    case SDL_SCANCODE_BACKSPACE:
    case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_TAB:
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_INSERT:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::size_t events_for_one_frame(std::span<const SDL_Event> events) {
  std::bitset<SDL_NUM_SCANCODES> keys_changed;
  // Eight bits cover button numbers 0 to 7. Higher numbers are not tracked and never split a
  // frame.
  std::bitset<8> buttons_changed;
  bool editing_key_pressed = false;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const SDL_Event& event = events[i];
    switch (event.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        // Repeats are skipped before any marking, so holding a key down never splits frames.
        if (event.key.repeat)
          break;
        const auto scancode = static_cast<std::size_t>(event.key.keysym.scancode);
        if (scancode >= keys_changed.size())
          break;
        // Example: Enter down, Enter up, then x gives 1. The up is Enter's second change, so it
        // waits for the next frame with everything after it.
        if (keys_changed[scancode])
          return i;
        keys_changed.set(scancode);
        if (event.type == SDL_KEYDOWN && is_editing_key(event.key.keysym))
          editing_key_pressed = true;
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (event.button.button < buttons_changed.size()) {
          if (buttons_changed[event.button.button])
            return i;
          buttons_changed.set(event.button.button);
        }
        break;
      case SDL_TEXTINPUT:
        // Example: Backspace down, then text "a", returns the text's index. The deletion is
        // applied in this frame and the new character in the next.
        if (editing_key_pressed)
          return i;
        break;
      default:
        break;
    }
  }
  return events.size();
}

FrameInput::Handed FrameInput::hand_over(Uint32 timeout_ms) {
  SDL_Event event;
  // The wait happens only when nothing is held, so events left from the last frame are handed over
  // without delay.
  if (held_.empty() && SDL_WaitEventTimeout(&event, static_cast<int>(timeout_ms)) != 0)
    held_.push_back(event);
  while (SDL_PollEvent(&event) != 0)
    held_.push_back(event);

  Handed handed;
  // Cleared for each share, so apply_to moves the pointer only for a button change in this frame.
  button_changed_ = false;
  const std::size_t count = events_for_one_frame(held_);
  for (std::size_t i = 0; i < count; ++i)
    deliver(held_[i], handed);
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(count));
  return handed;
}

void FrameInput::deliver(const SDL_Event& event, Handed& handed) {
  ImGui_ImplSDL2_ProcessEvent(&event);
  ImGuiIO& io = ImGui::GetIO();
  switch (event.type) {
    case SDL_QUIT:
      handed.quit = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.windowID == window_id_) {
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
          handed.quit = true;
        handed.window_changed = true;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // The SDL layer reads the modifiers as they are now; a held-back Shift+Tab needs them as
      // they were when Tab went down.
      io.KeyShift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
      io.KeyCtrl = (event.key.keysym.mod & KMOD_CTRL) != 0;
      io.KeyAlt = (event.key.keysym.mod & KMOD_ALT) != 0;
      io.KeySuper = (event.key.keysym.mod & KMOD_GUI) != 0;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Buttons other than left, right and middle still reach the SDL layer above but leave
      // buttons_ and the pointer alone.
      if (const auto index = button_index(event.button.button)) {
        buttons_[static_cast<std::size_t>(*index)] = event.type == SDL_MOUSEBUTTONDOWN;
        button_changed_ = true;
        button_pos_ =
            ImVec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
      }
      break;
    default:
      break;
  }
}

void FrameInput::apply_to(ImGuiIO& io) const {
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    io.MouseDown[i] = buttons_[i];
  if (button_changed_)
    io.MousePos = button_pos_;
}

}  // namespace dorva
