#include "main/fonts.h"

#include <imgui_freetype.h>

#include <array>
#include <cmath>

#include "main/font_data.h"

namespace dorva {
namespace {

// Every size a screen asks for. The body size must stay first: the atlas's first font is the
// toolkit's default.
constexpr std::array text_sizes{body_text_size,    11.0f, 12.0f, 12.5f,
                                heading_text_size, 20.0f, 40.0f};

// Latin-1, the em dash, the ellipsis the toolkit uses for clipped text, and the replacement
// character shown for anything else.
constexpr ImWchar glyph_ranges[] = {0x0020, 0x00FF, 0x2014, 0x2014, 0x2026,
                                    0x2026, 0xFFFD, 0xFFFD, 0};

}  // namespace

void load_fonts(ImFontAtlas& atlas, float scale) {
  atlas.Clear();
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  const auto ttf = dejavu_sans_ttf();
  for (float size : text_sizes) {
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;  // the bytes live in the program image
    // The atlas never writes to the font data; it only takes a non-const pointer.
    ImFont* font = atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(ttf.data()),
                                              static_cast<int>(ttf.size()), size * scale, &config,
                                              glyph_ranges);
    // Layout stays in points; the renderer maps points to pixels with the display's scale.
    font->Scale = 1.0f / scale;
  }
}

ImFont* font_of_size(float size) {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  std::size_t best = 0;
  for (std::size_t i = 1; i < text_sizes.size(); ++i) {
    if (std::fabs(text_sizes[i] - size) < std::fabs(text_sizes[best] - size))
      best = i;
  }
  return best < static_cast<std::size_t>(atlas.Fonts.Size) ? atlas.Fonts[static_cast<int>(best)]
                                                           : ImGui::GetFont();
}

}  // namespace dorva
