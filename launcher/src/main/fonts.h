// The launcher's text: DejaVu Sans at every size the screens use, one atlas font per size.
#pragma once

#include <imgui.h>

namespace dorva {

// The default text size of labels, fields and buttons, and the size of headings, in points.
inline constexpr float body_text_size = 14.0f;
inline constexpr float heading_text_size = 18.0f;

// Replaces the atlas's fonts with DejaVu Sans at each of the launcher's sizes, rasterised at
// `scale` pixels per point so text stays sharp on a scaled display. The body size comes first and
// is therefore the default font. The atlas must be (re)built afterwards.
void load_fonts(ImFontAtlas& atlas, float scale);

// The font of the current context's atlas for `size` points: the loaded size nearest to it.
ImFont* font_of_size(float size);

}  // namespace dorva
