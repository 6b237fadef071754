/*
 * Draws the top row of the signed-in window: the gold title and a grey "launcher" from the left,
 * then, with a profile, items placed from the right end, so "Sign out" sits rightmost and the
 * account name leftmost of them.
 */
#include "main/screens/title_bar.h"

#include <algorithm>

#include "main/app.h"
#include "main/fonts.h"
#include "main/screens/row.h"
#include "main/sign_in.h"
#include "main/style.h"

namespace dorva {

void title_bar(LauncherApp& app) {
  constexpr float kTitleSize = 20;
  {
    // Tall enough for the 20-point title.
    Row row(std::max(ImGui::GetFrameHeight(), label_size("D", {.size = kTitleSize}).y));
    row.label("DORVANTELM", {.size = kTitleSize, .color = colors::gold, .strong = true});
    row.label("launcher", {.size = 11, .color = colors::grey});
    row.from_right();
    if (app.profile) {
      if (row.button("Sign out")) {
        sign_out(app);
      } else {
        if (app.profile->game_access) {
          row.label("alpha access", {.color = colors::green});
        } else {
          row.label("no game access", {.color = colors::red});
        }
        row.label(app.profile->account + " \u2014", {.color = colors::grey});
      }
    }
  }
  add_space(4);
}

}  // namespace dorva
