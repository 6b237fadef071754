// Real Dear ImGui frames without a window: a context with the launcher's style and fonts, input
// fed through ImGuiIO, and the drawn geometry to find widgets by their colour.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "main/fonts.h"
#include "main/style.h"

namespace dorva::testing {

class HeadlessUi {
 public:
  // Key indices of this harness, as a window backend would map them.
  enum Key { enter = 1, keypad_enter, tab };

  explicit HeadlessUi(ImVec2 display = {860, 560}) {
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = display;
    io.DeltaTime = 1.0f / 60.0f;
    io.KeyMap[ImGuiKey_Enter] = enter;
    io.KeyMap[ImGuiKey_KeyPadEnter] = keypad_enter;
    io.KeyMap[ImGuiKey_Tab] = tab;
    ImGui::GetStyle() = launcher_style(ImGui::GetStyle());
    load_fonts(*io.Fonts, 1.0f);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  }
  ~HeadlessUi() { ImGui::DestroyContext(context_); }
  HeadlessUi(const HeadlessUi&) = delete;
  HeadlessUi& operator=(const HeadlessUi&) = delete;

  // One frame with `draw` between the frame's start and its end; keys pressed for the frame are
  // released afterwards.
  void frame(const std::function<void()>& draw) {
    ImGui::NewFrame();
    ImGui::LogToBuffer();
    draw();
    text_ = ImGui::GetCurrentContext()->LogBuffer.c_str();
    ImGui::LogFinish();
    ImGui::Render();
    for (bool& key : ImGui::GetIO().KeysDown)
      key = false;
  }

  // A click at `at`: a frame with the button down, one with it up.
  void click(ImVec2 at, const std::function<void()>& draw) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    io.MouseDown[0] = true;
    frame(draw);
    io.MouseDown[0] = false;
    frame(draw);
  }

  // `key` pressed in the next frame.
  void press(Key key, const std::function<void()>& draw) {
    ImGui::GetIO().KeysDown[key] = true;
    frame(draw);
  }

  void type(std::string_view text, const std::function<void()>& draw) {
    ImGui::GetIO().AddInputCharactersUTF8(std::string(text).c_str());
    frame(draw);
  }

  // The areas last drawn in `color`, top to bottom: each run of vertices of that colour is one
  // area (a filled frame, or the glyphs of one label).
  std::vector<ImRect> areas_of_color(ImU32 color) const {
    std::vector<ImRect> areas;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; data && l < data->CmdListsCount; ++l) {
      const ImVector<ImDrawVert>& vertices = data->CmdLists[l]->VtxBuffer;
      bool in_run = false;
      for (const ImDrawVert& v : vertices) {
        if (v.col != color) {
          in_run = false;
          continue;
        }
        if (!in_run)
          areas.emplace_back(v.pos, v.pos);
        areas.back().Add(v.pos);
        in_run = true;
      }
    }
    std::stable_sort(areas.begin(), areas.end(),
                     [](const ImRect& a, const ImRect& b) { return a.Min.y < b.Min.y; });
    return areas;
  }

  // Every text the last frame drew, one line per label (masked fields excepted).
  const std::string& text() const { return text_; }

 private:
  ImGuiContext* context_ = nullptr;
  std::string text_;
};

}  // namespace dorva::testing
