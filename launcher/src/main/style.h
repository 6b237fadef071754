// The launcher's look: the dark style with its own colours, and the colours the screens use.
#pragma once

#include <imgui.h>

namespace dorva {

namespace colors {
inline constexpr ImU32 gold = IM_COL32(255, 215, 100, 255);
inline constexpr ImU32 grey = IM_COL32(160, 160, 165, 255);
inline constexpr ImU32 red = IM_COL32(255, 110, 100, 255);
inline constexpr ImU32 green = IM_COL32(90, 220, 110, 255);
inline constexpr ImU32 button_gold = IM_COL32(212, 168, 66, 255);
inline constexpr ImU32 button_gold_hovered = IM_COL32(228, 186, 84, 255);
inline constexpr ImU32 button_gold_held = IM_COL32(190, 148, 52, 255);
inline constexpr ImU32 dark_text = IM_COL32(24, 18, 6, 255);
// "Strong" text: brighter than the body text, same face.
inline constexpr ImU32 strong_text = IM_COL32(255, 255, 255, 255);
inline constexpr ImU32 link = IM_COL32(90, 170, 255, 255);
}  // namespace colors

// The dark style with the launcher's panel, text, selection and widget colours. Spacing and
// everything else of `base` stay as they are.
ImGuiStyle launcher_style(const ImGuiStyle& base);

}  // namespace dorva
