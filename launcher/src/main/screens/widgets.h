// Small drawing helpers the screens share: styled labels and buttons, selectable lines, centring,
// spaces and links.
#pragma once

#include <imgui.h>

#include <optional>
#include <string_view>

#include "main/style.h"

namespace dorva {

// How a label is drawn: a text size in points, a colour, and "strong" (the brighter text colour
// when no colour is given).
struct TextStyle {
  std::optional<float> size = std::nullopt;
  std::optional<ImU32> color = std::nullopt;
  bool strong = false;
  bool wrap = false;  // a label wraps at the right end of the window's content
};

// A button's own fill: at rest, under the pointer, and held down.
struct ButtonFill {
  ImU32 idle;
  ImU32 hovered;
  ImU32 held;
};

// The fill of the main action of a screen (SIGN IN, PLAY).
inline constexpr ButtonFill kGoldFill{colors::button_gold, colors::button_gold_hovered,
                                      colors::button_gold_held};

// How a button is drawn: its caption's style, a size it is at least, and a fill of its own.
struct ButtonStyle {
  TextStyle text = {};
  ImVec2 min_size = {0, 0};
  std::optional<ButtonFill> fill = std::nullopt;
};

// Vertical space of `height` points, on top of the spacing between items.
void add_space(float height);

// A label of `text`, drawn as is (never as a format string).
void label(std::string_view text, const TextStyle& style = {});

// The size `label` takes without wrapping, or wrapped at `wrap_width` when that is positive.
ImVec2 label_size(std::string_view text, const TextStyle& style = {}, float wrap_width = -1.0f);

// A button showing `caption` as is. True when clicked.
bool button(std::string_view caption, const ButtonStyle& style = {});

// The size `button` takes: the caption and the frame's padding, at least the style's minimum.
ImVec2 button_size(std::string_view caption, const ButtonStyle& style = {});

// A line of `text` that shows as selected or not, as wide as its text. True when clicked. A
// selected line has the selection fill, under the pointer too; another line has the fill of a
// hovered or pressed widget while it is so. The text is drawn as is; the line's identity is the
// ID stack's, so push an ID for each line of a list.
bool selectable_label(std::string_view text, bool selected);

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
