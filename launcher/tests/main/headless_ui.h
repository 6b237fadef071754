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
    io.ClipboardUserData = &text_;
    io.SetClipboardTextFn = [](void* text, const char* log) {
      *static_cast<std::string*>(text) = log;
    };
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
    // The toolkit's log hands every drawn label to the clipboard at its end.
    text_.clear();
    ImGui::LogToClipboard();
    draw();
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

  // The areas last drawn in `color`, top to bottom. Quads of that colour that follow each other
  // and sit side by side on one line make one area: a filled frame, or one line of a label.
  std::vector<ImRect> areas_of_color(ImU32 color) const {
    std::vector<ImRect> areas;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; data && l < data->CmdListsCount; ++l) {
      const ImVector<ImDrawVert>& v = data->CmdLists[l]->VtxBuffer;
      for (int i = 0; i < v.Size;) {
        if (v[i].col != color) {
          ++i;
          continue;
        }
        int end = i;
        while (end < v.Size && v[end].col == color)
          ++end;
        // Shapes other than quads (anti-aliased lines) count as one area each.
        const int step = (end - i) % 4 == 0 ? 4 : end - i;
        bool joinable = false;
        for (; i < end; i += step) {
          ImRect quad(v[i].pos, v[i].pos);
          for (int k = i; k < i + step; ++k)
            quad.Add(v[k].pos);
          if (joinable && on_same_line(areas.back(), quad)) {
            areas.back().Add(quad);
          } else {
            areas.push_back(quad);
          }
          joinable = true;
        }
      }
    }
    std::stable_sort(areas.begin(), areas.end(),
                     [](const ImRect& a, const ImRect& b) { return a.Min.y < b.Min.y; });
    return areas;
  }

  // The labels the last frame drew in its first window, one per line (masked fields excepted).
  const std::string& text() const { return text_; }

 private:
  static bool on_same_line(const ImRect& area, const ImRect& quad) {
    const bool rows_overlap = quad.Min.y < area.Max.y && quad.Max.y > area.Min.y;
    return rows_overlap && quad.Min.x <= area.Max.x + 8 && quad.Max.x >= area.Min.x - 8;
  }

  ImGuiContext* context_ = nullptr;
  std::string text_;
};

}  // namespace dorva::testing
