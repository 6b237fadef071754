// The launcher's fonts: every size built from the embedded face, and the glyphs of other scripts
// loaded when a drawn text first needs them, from the embedded face or a system font.
#include "main/fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Toolkit frames over an atlas that grows with its texts, as the window shell runs them.
class GrowingFonts : public ::testing::Test {
 protected:
  GrowingFonts() {
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = {860, 560};
    io.DeltaTime = 1.0f / 60.0f;
  }
  ~GrowingFonts() override { ImGui::DestroyContext(context_); }

  // Draws `texts` at `size` points; returns what loading the missing glyphs changed.
  FontChange draw(const std::vector<std::string>& texts, float size = body_text_size) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({860, 560});
    ImGui::Begin("texts", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::PushFont(font_of_size(size));
    for (const std::string& text : texts)
      ImGui::TextUnformatted(text.c_str());
    ImGui::PopFont();
    ImGui::End();
    ImGui::Render();
    return fonts.load_missing(*ImGui::GetDrawData());
  }

  // Draws until nothing is missing; gives the changes along the way.
  std::vector<FontChange> draw_until_loaded(const std::vector<std::string>& texts,
                                            float size = body_text_size) {
    std::vector<FontChange> changes;
    for (int i = 0; i < 8; ++i) {
      changes.push_back(draw(texts, size));
      if (changes.back() == FontChange::kNone)
        break;
    }
    return changes;
  }

  // Replacement characters in the last drawing at `size`, and marks of glyphs still missing.
  int replacements(float size = body_text_size) const {
    const ImFontGlyph* fallback = font_of_size(size)->FallbackGlyph;
    int count = 0;
    const ImDrawData& drawing = *ImGui::GetDrawData();
    for (int l = 0; l < drawing.CmdListsCount; ++l) {
      for (const ImDrawVert& v : drawing.CmdLists[l]->VtxBuffer)
        count += v.uv.x == fallback->U0 && v.uv.y == fallback->V0;  // a glyph's top left corner
    }
    return count;
  }
  int marks() const {
    int count = 0;
    const ImDrawData& drawing = *ImGui::GetDrawData();
    for (int l = 0; l < drawing.CmdListsCount; ++l) {
      for (const ImDrawVert& v : drawing.CmdLists[l]->VtxBuffer)
        count += v.uv.x < 0;
    }
    return count;
  }

  // A glyph of its own, not the mark of a character still missing.
  static bool holds(float size, ImWchar c) {
    const ImFontGlyph* glyph = font_of_size(size)->FindGlyphNoFallback(c);
    return glyph && glyph->U0 >= 0;
  }

  ImGuiContext* context_ = ImGui::CreateContext();
  TextFonts fonts{*ImGui::GetIO().Fonts, 1.0f};
};

TEST_F(GrowingFonts, TextsInOtherScriptsShowNoReplacementCharacter) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"Polish", "Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144"},
      {"Czech", "P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148"},
      {"Turkish", "I\u015F\u0131k \u011F\u00FC\u015F\u00F6\u00E7 \u0130stanbul"},
      {"Greek", "\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u03BA\u03CC\u03C3\u03BC\u03B5"},
      {"Cyrillic", "\u0421\u044A\u0435\u0448\u044C \u0436\u0435 \u0435\u0449\u0451"},
      {"Chinese, from a system font", "\u4E2D\u6587\u5B57\u4F53"},
  };
  for (float size : {body_text_size, 40.0f}) {
    for (const auto& [script, text] : cases) {
      const auto changes = draw_until_loaded({text}, size);
      EXPECT_EQ(changes.back(), FontChange::kNone) << script;
      EXPECT_EQ(replacements(size), 0) << script << " at " << size;
      EXPECT_EQ(marks(), 0) << script;
    }
  }
}

TEST_F(GrowingFonts, ACharacterNoFontHasShowsOneReplacementCharacter) {
  // U+0378 is unassigned; U+0394 beside it is Greek capital delta.
  draw_until_loaded({"a\u0378\u0394b"});
  EXPECT_EQ(replacements(), 1);
  EXPECT_EQ(marks(), 0);
  EXPECT_TRUE(holds(body_text_size, 0x0394));
  EXPECT_EQ(draw({"a\u0378\u0394b"}), FontChange::kNone) << "looked up once";
}

TEST_F(GrowingFonts, GlyphsAreLoadedForTheTextAndSizeThatNeedThem) {
  const ImWchar zhe = 0x0416, ya = 0x042F;
  EXPECT_FALSE(holds(body_text_size, zhe));
  // First the text's block of characters is marked one by one, then its characters are loaded.
  EXPECT_EQ(draw_until_loaded({"\u0416\u0416"}),
            (std::vector{FontChange::kLayout, FontChange::kAtlas, FontChange::kNone}));
  EXPECT_TRUE(holds(body_text_size, zhe));
  EXPECT_FALSE(holds(body_text_size, ya)) << "only what a text needs";
  EXPECT_FALSE(holds(40, zhe)) << "only at the size that needs it";
  // Another character of a block already marked needs no second look.
  EXPECT_EQ(draw_until_loaded({"\u042F"}), (std::vector{FontChange::kAtlas, FontChange::kNone}));
  EXPECT_TRUE(holds(body_text_size, ya));
}

TEST_F(GrowingFonts, TheAtlasStartsSmallAndKeepsWhatWasLoadedAtAnotherScale) {
  // Latin-1 and three more: a few hundred glyphs per size, not thousands.
  for (ImFont* font : ImGui::GetIO().Fonts->Fonts)
    EXPECT_LT(font->Glyphs.Size, 500);
  draw_until_loaded({"\u4E2D \u0416"});
  fonts.set_scale(2.0f);
  EXPECT_FLOAT_EQ(font_of_size(body_text_size)->FontSize, 2 * body_text_size);
  EXPECT_TRUE(holds(body_text_size, 0x4E2D));
  EXPECT_TRUE(holds(body_text_size, 0x0416));
  EXPECT_EQ(draw({"\u4E2D \u0416"}), FontChange::kNone);
  EXPECT_EQ(replacements(), 0);
}

}  // namespace
}  // namespace dorva
