// The launcher's fonts: every size built from the embedded face, with the glyphs the screens need.
#include "main/fonts.h"

#include <gtest/gtest.h>

#include "main/headless_ui.h"

namespace dorva {
namespace {

TEST(Fonts, EverySizeHasLatin1TheEmDashAndTheReplacementCharacter) {
  testing::HeadlessUi ui;
  for (float size : {11.0f, 12.0f, 12.5f, body_text_size, heading_text_size, 20.0f, 40.0f}) {
    ImFont* font = font_of_size(size);
    EXPECT_FLOAT_EQ(font->FontSize, size);
    for (ImWchar c :
         {ImWchar('A'), ImWchar(0xE9), ImWchar(0xFF), ImWchar(0x2014), ImWchar(0xFFFD)}) {
      EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << "U+" << std::hex << c << " at " << size;
    }
    // Anything else shows as the replacement character.
    EXPECT_EQ(font->FallbackChar, ImWchar(0xFFFD));
  }
  EXPECT_EQ(ImGui::GetIO().Fonts->Fonts[0], font_of_size(body_text_size)) << "the default font";
}

TEST(Fonts, AScaledDisplayGetsSharperGlyphsAtTheSameLayoutSize) {
  testing::HeadlessUi ui;
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  load_fonts(atlas, 2.0f);
  atlas.Build();
  ImFont* font = font_of_size(40);
  EXPECT_FLOAT_EQ(font->FontSize, 80.0f);
  float layout_size = 0;
  ui.frame([&] {
    ImGui::PushFont(font);
    layout_size = ImGui::GetFontSize();
    ImGui::PopFont();
  });
  EXPECT_FLOAT_EQ(layout_size, 40.0f);
}

}  // namespace
}  // namespace dorva
