// Real Dear ImGui frames without a window: a context with the launcher's style and fonts, input
// fed through ImGuiIO, and what the last frame drew: its texts, read back from the glyphs of the
// draw data together with the widget frames they sit in, and the areas of a colour.
//
//   HeadlessUi ui;
//   ui.frame(draw);                     // lay out once
//   ASSERT_TRUE(ui.click("Re-check", draw));
//   EXPECT_FALSE(ui.find("  PLAY  ")->enabled);
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/fonts.h"
#include "main/platform/keyboard_navigation.h"
#include "main/style.h"

namespace dorva::testing {

// A text as the last frame drew it: one line of glyphs of one font and colour, with the blanks
// between its words (blanks at its ends draw nothing, so they are not there).
struct DrawnText {
  std::string text;
  ImRect text_rect;  // from the first glyph's pen position to the end of the last, one line high
  // The frame the text sits in, drawn just before it (a button, a field, a selected line, a
  // progress bar); the text's own rectangle when there is none.
  ImRect rect;
  ImU32 color = 0;      // of the text, its alpha included
  bool enabled = true;  // a disabled widget draws its text with the style's disabled alpha
  bool framed = false;  // `rect` is a frame
  float size = 0;       // the text size in points
};

class HeadlessUi {
 public:
  // Key indices of this harness, as a window backend would map them.
  enum Key { enter = 1, keypad_enter, tab, space };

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
    io.KeyMap[ImGuiKey_Space] = space;
    // As in the window: the screens are drawn with the keyboard's navigation on.
    enable_keyboard_navigation(io);
    io.ClipboardUserData = &clipboard_;
    io.SetClipboardTextFn = [](void* clipboard, const char* text) {
      *static_cast<std::string*>(clipboard) = text;
    };
    ImGui::GetStyle() = launcher_style(ImGui::GetStyle());
    load_fonts(*io.Fonts, 1.0f);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    io.MousePos = {-1000, -1000};  // nowhere, until a test moves it
  }
  ~HeadlessUi() { ImGui::DestroyContext(context_); }
  HeadlessUi(const HeadlessUi&) = delete;
  HeadlessUi& operator=(const HeadlessUi&) = delete;

  // One frame with `draw` between the frame's start and its end; keys pressed for the frame are
  // released afterwards.
  void frame(const std::function<void()>& draw) {
    new_frame_with_keyboard_navigation();
    draw();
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

  // A click on the `nth` text equal to `label` (blanks at its ends aside) that the last frame
  // drew, at the centre of its frame. False, with no frame drawn, when there is no such text.
  bool click(std::string_view label, const std::function<void()>& draw, std::size_t nth = 0) {
    const auto found = find(label, nth);
    if (!found)
      return false;
    click(found->rect.GetCenter(), draw);
    return true;
  }

  // The pointer moved onto the text and resting there: two frames, since a new floating window
  // such as a tooltip shows from its second frame on.
  bool hover(std::string_view label, const std::function<void()>& draw) {
    const auto found = find(label);
    if (!found)
      return false;
    ImGui::GetIO().MousePos = found->rect.GetCenter();
    frame(draw);
    frame(draw);
    return true;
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

  // Every text the last frame drew, in drawing order.
  std::vector<DrawnText> texts() const {
    std::vector<DrawnText> found;
    const ImDrawData* data = ImGui::GetDrawData();
    const auto glyphs = glyph_table();
    for (int l = 0; data && l < data->CmdListsCount; ++l)
      read_texts(*data->CmdLists[l], glyphs, found);
    return found;
  }

  // The texts equal to `label` with the blanks at its ends left out, in drawing order.
  std::vector<DrawnText> find_all(std::string_view label) const {
    label = trim_blanks(label);
    std::vector<DrawnText> found;
    for (DrawnText& t : texts())
      if (t.text == label)
        found.push_back(std::move(t));
    return found;
  }

  std::optional<DrawnText> find(std::string_view label, std::size_t nth = 0) const {
    auto found = find_all(label);
    if (nth >= found.size())
      return std::nullopt;
    return std::move(found[nth]);
  }

  // True when some drawn text holds `part`.
  bool shows(std::string_view part) const {
    part = trim_blanks(part);
    const auto all = texts();
    return std::any_of(all.begin(), all.end(),
                       [&](const DrawnText& t) { return t.text.find(part) != std::string::npos; });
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

 private:
  struct GlyphOf {
    const ImFont* font;
    const ImFontGlyph* glyph;
  };
  using GlyphTable = std::map<std::pair<float, float>, GlyphOf>;
  using Shape = std::pair<ImRect, ImU32>;

  static bool on_same_line(const ImRect& area, const ImRect& quad) {
    const bool rows_overlap = quad.Min.y < area.Max.y && quad.Max.y > area.Min.y;
    return rows_overlap && quad.Min.x <= area.Max.x + 8 && quad.Max.x >= area.Min.x - 8;
  }

  static std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
      text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
      text.remove_suffix(1);
    return text;
  }

  static void append_utf8(std::string& out, unsigned int c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  // The glyphs of every font, by the texture position of their top left corner.
  static GlyphTable glyph_table() {
    GlyphTable table;
    for (const ImFont* font : ImGui::GetIO().Fonts->Fonts)
      for (const ImFontGlyph& glyph : font->Glyphs)
        if (glyph.Visible)
          table.emplace(std::pair(glyph.U0, glyph.V0), GlyphOf{font, &glyph});
    return table;
  }

  // A rectangle filled in one colour, as the toolkit draws square frames: four corners, clockwise
  // from the top left.
  static std::optional<ImRect> filled_rect(const ImVector<ImDrawVert>& v, int i) {
    if (i + 3 >= v.Size)
      return std::nullopt;
    const ImVec2 a = v[i].pos, b = v[i + 1].pos, c = v[i + 2].pos, d = v[i + 3].pos;
    const bool one_color =
        v[i].col == v[i + 1].col && v[i].col == v[i + 2].col && v[i].col == v[i + 3].col;
    if (!one_color || b.y != a.y || b.x != c.x || d.x != a.x || d.y != c.y || c.x <= a.x ||
        c.y <= a.y)
      return std::nullopt;
    return ImRect(a, c);
  }

  // The largest shape of `before` that holds `text`, window backgrounds aside.
  static std::optional<ImRect> frame_of(const ImRect& text, const std::vector<Shape>& before) {
    const ImU32 backgrounds[] = {ImGui::GetColorU32(ImGuiCol_WindowBg),
                                 ImGui::GetColorU32(ImGuiCol_PopupBg)};
    std::optional<ImRect> frame;
    for (const auto& [shape, color] : before) {
      if (std::find(std::begin(backgrounds), std::end(backgrounds), color) != std::end(backgrounds))
        continue;
      const bool holds = shape.Min.x <= text.Min.x + 0.5f && shape.Min.y <= text.Min.y + 0.5f &&
                         shape.Max.x >= text.Max.x - 0.5f && shape.Max.y >= text.Max.y - 0.5f;
      if (holds && (!frame || shape.GetArea() > frame->GetArea()))
        frame = shape;
    }
    return frame;
  }

  // Reads the glyph quads of one draw list back into texts. A glyph continues the text before it
  // when it follows it directly, in the same font, colour and line, a whole number of blanks
  // after it; a glyph's pen position is its quad's corner less the glyph's offset.
  static void read_texts(const ImDrawList& list, const GlyphTable& glyphs,
                         std::vector<DrawnText>& out) {
    const ImVector<ImDrawVert>& v = list.VtxBuffer;
    std::vector<Shape> shapes;          // drawn since the last glyph
    std::vector<Shape> before_current;  // drawn just before the current text
    DrawnText* current = nullptr;       // the text being read, the last of `out`
    const ImFont* current_font = nullptr;
    float pen_end = 0, line_top = 0, blank = 0;

    auto close = [&] {
      if (!current)
        return;
      if (auto frame = frame_of(current->text_rect, before_current)) {
        current->rect = *frame;
        current->framed = true;
      }
      current = nullptr;
    };

    for (int i = 0; i < v.Size;) {
      const auto entry =
          i + 3 < v.Size ? glyphs.find(std::pair(v[i].uv.x, v[i].uv.y)) : glyphs.end();
      const bool is_glyph = entry != glyphs.end() && v[i + 2].uv.x == entry->second.glyph->U1 &&
                            v[i + 2].uv.y == entry->second.glyph->V1;
      if (!is_glyph) {
        close();
        if (auto rect = filled_rect(v, i)) {
          shapes.emplace_back(*rect, v[i].col);
          i += 4;
        } else {
          ++i;
        }
        continue;
      }

      const ImFont* font = entry->second.font;
      const ImFontGlyph& glyph = *entry->second.glyph;
      const float width = glyph.X1 - glyph.X0;
      const float scale = width > 0 ? (v[i + 2].pos.x - v[i].pos.x) / width : 1.0f;
      const float pen = v[i].pos.x - glyph.X0 * scale;
      const float top = v[i].pos.y - glyph.Y0 * scale;
      const float blanks = current ? (pen - pen_end) / blank : -1;
      const bool continues = current && font == current_font && v[i].col == current->color &&
                             std::fabs(top - line_top) < 0.01f && blanks > -0.02f &&
                             blanks < 3.5f && std::fabs(blanks - std::round(blanks)) < 0.02f;
      if (continues) {
        current->text.append(static_cast<std::size_t>(std::round(blanks)), ' ');
      } else {
        close();
        current = &out.emplace_back();
        current_font = font;
        line_top = top;
        blank = font->FindGlyph(' ')->AdvanceX * scale;
        current->color = v[i].col;
        current->enabled = (v[i].col >> IM_COL32_A_SHIFT & 0xFF) == 0xFF;
        current->size = font->FontSize * scale;
        current->text_rect = ImRect(pen, top, pen, top + current->size);
        before_current = std::move(shapes);
      }
      shapes.clear();
      append_utf8(current->text, glyph.Codepoint);
      pen_end = pen + glyph.AdvanceX * scale;
      current->text_rect.Max.x = pen_end;
      current->rect = current->text_rect;
      i += 4;
    }
    close();
  }

  ImGuiContext* context_ = nullptr;
  std::string clipboard_;
};

}  // namespace dorva::testing
