// Small drawing helpers the screens share: styled labels, centring, spaces and links.
#pragma once

#include <imgui.h>

#include <optional>
#include <string_view>

namespace dorva {

// How a label is drawn: a text size in points, a colour, and "strong" (the brighter text colour
// when no colour is given).
struct TextStyle {
  std::optional<float> size = std::nullopt;
  std::optional<ImU32> color = std::nullopt;
  bool strong = false;
};

// Vertical space of `height` points, on top of the spacing between items.
void add_space(float height);

// A label of `text`, drawn as is (never as a format string).
void label(std::string_view text, const TextStyle& style = {});

// A label centred in the current column of `width` points that starts at `left` (window
// coordinates). A text wider than the column wraps at its width, each line centred.
void centered_label(std::string_view text, float left, float width, const TextStyle& style = {});

// Moves the cursor so that an item `item_width` wide is centred in the column.
void center_next_item(float left, float width, float item_width);

// A link: `caption` in the link colour, underlined while hovered. True when clicked.
bool hyperlink(std::string_view caption);

// Pushes the font of `size` points and the text colour of `style`; pop with `pop_text_style`.
void push_text_style(const TextStyle& style);
void pop_text_style(const TextStyle& style);

}  // namespace dorva
