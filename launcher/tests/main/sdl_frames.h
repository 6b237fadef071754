// Real toolkit frames fed by real SDL events, without a display: SDL's dummy video driver gives the
// toolkit's SDL layer a window, and each frame takes its input the way the window shell does
// (FrameInput, then the frame with keyboard navigation). Events are queued with SDL_PushEvent.
#pragma once

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "main/fonts.h"
#include "main/platform/frame_input.h"
#include "main/platform/keyboard_navigation.h"
#include "main/scoped_env.h"
#include "main/style.h"

namespace dorva::testing {

class SdlFrames {
 public:
  SdlFrames() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
      throw std::runtime_error(std::string("SDL_Init: ") + SDL_GetError());
    window_ = SDL_CreateWindow("test", 0, 0, 860, 560, SDL_WINDOW_HIDDEN);
    if (!window_)
      throw std::runtime_error(std::string("SDL_CreateWindow: ") + SDL_GetError());
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    enable_keyboard_navigation(io);
    ImGui::GetStyle() = launcher_style(ImGui::GetStyle());
    ImGui_ImplSDL2_InitForOpenGL(window_, nullptr);
    load_fonts(*io.Fonts, 1.0f);
    io.Fonts->Build();
    input_.emplace(SDL_GetWindowID(window_));
    // Whatever the driver queued for the new window is not part of any test.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  ~SdlFrames() {
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
  }
  SdlFrames(const SdlFrames&) = delete;
  SdlFrames& operator=(const SdlFrames&) = delete;

  void key(SDL_Scancode code, bool down, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SDL_GetWindowID(window_);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = code;
    event.key.keysym.sym = SDL_GetKeyFromScancode(code);
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
  }
  // A press and its release, both queued before the next frame.
  void tap(SDL_Scancode code, Uint16 mod = KMOD_NONE) {
    key(code, true, mod);
    key(code, false, mod);
  }
  void text(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(window_);
    SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
    SDL_PushEvent(&event);
  }
  void button(ImVec2 at, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = SDL_GetWindowID(window_);
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = static_cast<Sint32>(at.x);
    event.button.y = static_cast<Sint32>(at.y);
    SDL_PushEvent(&event);
  }
  void click(ImVec2 at) {
    button(at, true);
    button(at, false);
  }

  // One frame as the window shell runs it, with `draw` inside it.
  void frame(const std::function<void()>& draw) {
    input_->hand_over(0);
    ImGui_ImplSDL2_NewFrame();
    input_->apply_to(ImGui::GetIO());
    focus_moving_ = new_frame_with_keyboard_navigation();
    draw();
    ImGui::Render();
  }
  // Frames until no event is held back and keyboard focus has stopped moving (at most `limit`);
  // returns how many ran.
  int frames_until_idle(const std::function<void()>& draw, int limit = 20) {
    int count = 0;
    do {
      frame(draw);
      ++count;
    } while ((input_->holds_events() || focus_moving_) && count < limit);
    return count;
  }

 private:
  ScopedEnv env_{{"SDL_VIDEODRIVER", "dummy"}};
  SDL_Window* window_ = nullptr;
  ImGuiContext* context_ = nullptr;
  std::optional<FrameInput> input_;
  bool focus_moving_ = false;
};

}  // namespace dorva::testing
