#include "main/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui_freetype.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include "main/font_data.h"
#include "main/system_fonts.h"

namespace dorva {
namespace {

// Every size a screen asks for. The body size must stay first: the atlas's first font is the
// toolkit's default.
constexpr std::array text_sizes{body_text_size,    11.0f, 12.0f, 12.5f,
                                heading_text_size, 20.0f, 40.0f};

// What `load_fonts` holds: Latin-1, the em dash, the ellipsis the toolkit uses for clipped text,
// and the replacement character shown for what no font has.
constexpr ImWchar latin1_ranges[] = {0x0020, 0x00FF, 0x2014, 0x2014, 0x2026,
                                     0x2026, 0xFFFD, 0xFFFD, 0};

// What `TextFonts` starts with: fewer glyphs make start-up and every later build of the atlas
// quicker. The launcher's own texts are ASCII.
constexpr ImWchar starting_ranges[] = {0x0020, 0x007E, 0x2026, 0x2026, 0xFFFD, 0xFFFD, 0};

// The marks in place of characters not loaded yet draw with texture coordinates no glyph has:
// u = -1 - the character (or -1 - 0x10000 - its block), v = -1 - the font's index in the atlas.
constexpr float kBlockMarks = 0x10000;

ImFont* add_font(ImFontAtlas& atlas, std::span<const unsigned char> bytes, int index, float pixels,
                 const ImWchar* ranges, bool merge) {
  ImFontConfig config;
  // The atlas copies font data it does not own. These bytes live in the program image or a mapped
  // file: let it think it owns them while it adds the font, so that nothing is copied, and then
  // that it does not, so that nothing is freed. It never writes to them.
  config.FontDataOwnedByAtlas = true;
  config.MergeMode = merge;
  config.FontNo = index;
  ImFont* font =
      atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes.data()),
                                 static_cast<int>(bytes.size()), pixels, &config, ranges);
  atlas.ConfigData.back().FontDataOwnedByAtlas = false;
  return font;
}

// Whether DejaVu Sans has a glyph for `c`.
bool builtin_has(char32_t c) {
  struct Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    Face() {
      const auto ttf = dejavu_sans_ttf();
      if (FT_Init_FreeType(&library) == 0)
        FT_New_Memory_Face(library, ttf.data(), static_cast<FT_Long>(ttf.size()), 0, &face);
    }
    ~Face() {
      if (face)
        FT_Done_Face(face);
      if (library)
        FT_Done_FreeType(library);
    }
  };
  static const Face builtin;
  return builtin.face && FT_Get_Char_Index(builtin.face, c) != 0;
}

// Glyph ranges for the atlas: the runs of set bits, then the 0 that ends the list.
std::vector<ImWchar> ranges_of(const auto& bits) {
  std::vector<ImWchar> ranges;
  for (std::size_t c = 1; c < bits.size(); ++c) {
    if (!bits[c])
      continue;
    std::size_t last = c;
    while (last + 1 < bits.size() && bits[last + 1])
      ++last;
    ranges.push_back(static_cast<ImWchar>(c));
    ranges.push_back(static_cast<ImWchar>(last));
    c = last;
  }
  ranges.push_back(0);
  return ranges;
}

}  // namespace

void load_fonts(ImFontAtlas& atlas, float scale) {
  atlas.Clear();
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  for (float size : text_sizes) {
    ImFont* font = add_font(atlas, dejavu_sans_ttf(), 0, size * scale, latin1_ranges, false);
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

TextFonts::TextFonts(ImFontAtlas& atlas, float scale)
    : atlas_(atlas), scale_(scale), fonts_(text_sizes.size()) {
  for (Font& font : fonts_) {
    // Control characters draw nothing, and surrogates never reach a text.
    for (char32_t c = 0; c < 0x20; ++c)
      font.load(c);
    for (char32_t c = 0xD800; c <= 0xDFFF; ++c)
      font.load(c);
    for (const ImWchar* r = starting_ranges; r[0]; r += 2) {
      for (char32_t c = r[0]; c <= r[1]; ++c)
        font.load(c);
    }
  }
  build();
}

void TextFonts::set_scale(float scale) {
  scale_ = scale;
  build();
}

void TextFonts::build() {
  atlas_.Clear();
  atlas_.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  const auto& system_fonts = SystemFonts::instance().found();
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    Font& font = fonts_[i];
    font.ranges = ranges_of(font.loaded);
    const float pixels = text_sizes[i] * scale_;
    ImFont* added = add_font(atlas_, dejavu_sans_ttf(), 0, pixels, font.ranges.data(), false);
    added->Scale = 1.0f / scale_;
    // Each system font merges in what the ones before it lack.
    for (const SystemFont* system_font : system_fonts)
      add_font(atlas_, system_font->bytes, system_font->index, pixels, font.ranges.data(), true);
  }
  atlas_.Build();
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    fonts_[i].built_glyphs = atlas_.Fonts[static_cast<int>(i)]->Glyphs.Size;
    mark_missing(i);
  }
}

void TextFonts::mark_missing(std::size_t index) {
  Font& font = fonts_[index];
  ImFont& atlas_font = *atlas_.Fonts[static_cast<int>(index)];
  atlas_font.Glyphs.resize(font.built_glyphs);
  atlas_font.IndexLookup.resize(static_cast<int>(kCodepoints), static_cast<ImWchar>(-1));

  // A glyph index must fit the lookup's 16 bits, with the top value meaning none.
  const auto add_mark = [&](float u) -> std::optional<ImWchar> {
    if (atlas_font.Glyphs.Size >= 0xFFFE)
      return std::nullopt;
    ImFontGlyph mark{};
    mark.Visible = 1;
    mark.X0 = mark.X1 = 0;  // zero wide: never draws a pixel
    mark.Y0 = 0;
    mark.Y1 = 1;  // not flat, so clipped text keeps it
    mark.AdvanceX = atlas_font.FallbackAdvanceX;
    mark.U0 = mark.U1 = u;
    mark.V0 = mark.V1 = -1.0f - static_cast<float>(index);
    atlas_font.Glyphs.push_back(mark);
    return static_cast<ImWchar>(atlas_font.Glyphs.Size - 1);
  };

  for (std::size_t block = 0; block < font.looked_into.size(); ++block) {
    const std::size_t first = block * kBlock;
    if (font.loaded_in_block[block] == kBlock)
      continue;
    if (!font.looked_into[block]) {
      // One mark for the whole block, in place of each character not loaded.
      const auto mark = add_mark(-1.0f - kBlockMarks - static_cast<float>(block));
      if (!mark)
        continue;
      ImWchar* lookup = atlas_font.IndexLookup.Data + first;
      if (font.loaded_in_block[block] == 0) {
        std::fill(lookup, lookup + kBlock, *mark);
        continue;
      }
      for (std::size_t c = first; c < first + kBlock; ++c) {
        if (!font.loaded[c])
          lookup[c - first] = *mark;
      }
      continue;
    }
    for (std::size_t c = first; c < first + kBlock; ++c) {
      if (font.loaded[c])
        continue;
      if (const auto mark = add_mark(-1.0f - static_cast<float>(c)))
        atlas_font.IndexLookup[static_cast<int>(c)] = *mark;
    }
  }
  // The glyphs may have moved.
  atlas_font.FallbackGlyph = atlas_font.FindGlyphNoFallback(atlas_font.FallbackChar);
}

FontChange TextFonts::load_missing(const ImDrawData& drawing) {
  std::vector<bool> relook(fonts_.size());
  bool load = false, looked = false;
  for (int l = 0; l < drawing.CmdListsCount; ++l) {
    for (const ImDrawVert& vertex : drawing.CmdLists[l]->VtxBuffer) {
      if (vertex.uv.x > -0.5f)
        continue;
      const auto code = static_cast<std::size_t>(-vertex.uv.x - 0.5f);
      const auto index = static_cast<std::size_t>(-vertex.uv.y - 0.5f);
      if (index >= fonts_.size())
        continue;
      Font& font = fonts_[index];
      if (code >= kBlockMarks) {
        const std::size_t block = code - static_cast<std::size_t>(kBlockMarks);
        if (block < font.looked_into.size() && !font.looked_into[block]) {
          font.looked_into.set(block);
          relook[index] = true;
          looked = true;
        }
      } else if (code < kCodepoints && !font.loaded[code]) {
        font.load(code);
        if (!builtin_has(static_cast<char32_t>(code)))
          SystemFonts::instance().font_for(static_cast<char32_t>(code));
        load = true;
      }
    }
  }
  if (load) {
    build();
    return FontChange::kAtlas;
  }
  if (!looked)
    return FontChange::kNone;
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    if (relook[i])
      mark_missing(i);
  }
  return FontChange::kLayout;
}

}  // namespace dorva
