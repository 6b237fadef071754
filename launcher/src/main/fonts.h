// The launcher's text: DejaVu Sans, built in, at every size the screens use (one atlas font per
// size). `TextFonts` starts each size with printable ASCII, the ellipsis and U+FFFD, and adds the
// characters of other texts when a drawn text first needs them, from DejaVu Sans or, for what it
// lacks, from a system font (system_fonts.h). A character no font has is drawn as U+FFFD.
#pragma once

#include <imgui.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace dorva {

// The default text size of labels, fields and buttons, and the size of headings, in points.
inline constexpr float body_text_size = 14.0f;
inline constexpr float heading_text_size = 18.0f;

// Replaces the atlas's fonts with DejaVu Sans at each of the launcher's sizes, holding Latin-1, the
// em dash, the ellipsis and U+FFFD, rasterised at `scale` pixels per point so text stays sharp on a
// scaled display. The body size comes first and is therefore the default font. The atlas must be
// (re)built afterwards. Other characters show as U+FFFD: `TextFonts` loads them as they are needed.
void load_fonts(ImFontAtlas& atlas, float scale);

// The font of the current context's atlas for `size` points: the loaded size nearest to it.
ImFont* font_of_size(float size);

// What `TextFonts::load_missing` changed.
enum class FontChange {
  kNone,    // the frame's texts had every glyph they need
  kLayout,  // lay the frame out again: it shows what it still lacks
  kAtlas,  // the atlas was built anew with more glyphs: upload its texture, lay the frame out again
};

// The fonts of one atlas, growing with the texts drawn. Until a character is loaded, its text
// draws an invisible, zero-width mark in its place that `load_missing` finds in the frame's
// drawing; the frame is then laid out again before it is shown.
class TextFonts {
 public:
  // Fills `atlas` with the launcher's fonts at `scale` pixels per point and builds it. The atlas
  // must outlive this object and be built only through it.
  TextFonts(ImFontAtlas& atlas, float scale);
  TextFonts(const TextFonts&) = delete;
  TextFonts& operator=(const TextFonts&) = delete;

  // Builds the atlas anew at another scale, with the characters loaded so far.
  void set_scale(float scale);

  // Looks in a frame's drawing for texts with characters the atlas does not hold yet and loads
  // them; call between frames (after ImGui::Render).
  FontChange load_missing(const ImDrawData& drawing);

 private:
  static constexpr std::size_t kCodepoints = 0x10000;  // what the toolkit's 16-bit characters hold
  static constexpr std::size_t kBlock = 256;           // characters looked for together at first

  struct Font {
    std::bitset<kCodepoints> loaded;  // in the glyph ranges (with a glyph or not)
    std::array<std::uint16_t, kCodepoints / kBlock> loaded_in_block{};
    std::bitset<kCodepoints / kBlock> looked_into;  // blocks whose characters are marked one by one
    std::vector<ImWchar> ranges;                    // the atlas reads them while it builds
    int built_glyphs = 0;                           // glyphs of the last build, before the marks

    void load(std::size_t c) {
      if (!loaded[c]) {
        loaded.set(c);
        ++loaded_in_block[c / kBlock];
      }
    }
  };

  void build();
  void mark_missing(std::size_t font);

  ImFontAtlas& atlas_;
  float scale_;
  std::vector<Font> fonts_;
};

}  // namespace dorva
