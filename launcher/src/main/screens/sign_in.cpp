/*
 * Draws the sign-in screen into the current panel: two title lines centred across the panel, then
 * a 320-point column centred under them. The column holds the account and password fields bound to
 * the app's input strings, the remember checkbox bound to the settings, SIGN IN, the last error
 * and the account page link. A click or Enter in the password field calls sign_in unless
 * app.signing_in is set.
 */
#include "main/screens/sign_in.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include "main/app.h"
#include "main/fonts.h"
#include "main/platform/url_opener.h"
#include "main/screens/widgets.h"
#include "main/settings.h"
#include "main/sign_in.h"
#include "main/style.h"

namespace dorva {
namespace {

constexpr float kColumnWidth = 320.0f;

// Repeats are off, so a held Enter counts only on the frame it goes down; the keypad's Enter
// submits too.
bool enter_pressed() {
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
         ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

}  // namespace

void sign_in_screen(LauncherApp& app) {
  const float panel_width = ImGui::GetContentRegionAvail().x;
  const float panel_left = ImGui::GetCursorPosX();

  add_space(60);
  centered_label("D O R V A N T E L M", panel_left, panel_width,
                 {.size = 40, .color = colors::gold, .strong = true});
  centered_label("A  VELMORAN  SAGA", panel_left, panel_width, {.size = 12, .color = colors::grey});
  add_space(30);

  // The column: 320 points wide, centred under the subtitle, its items centred in it.
  const float left = panel_left + std::max(0.0f, (panel_width - kColumnWidth) / 2);
  const TextStyle field_label{.size = 11, .color = colors::grey};
  ImGui::SetCursorPosX(left);
  // The group makes the column one item, so the cursor goes under it when it ends.
  ImGui::BeginGroup();

  centered_label("ACCOUNT", left, kColumnWidth, field_label);
  ImGui::SetCursorPosX(left);
  ImGui::SetNextItemWidth(kColumnWidth);
  ImGui::InputText("##account", &app.account_input);
  add_space(8);

  centered_label("PASSWORD", left, kColumnWidth, field_label);
  ImGui::SetCursorPosX(left);
  ImGui::SetNextItemWidth(kColumnWidth);
  ImGui::InputText("##password", &app.password_input, ImGuiInputTextFlags_Password);
  // A single-line field gives up its focus on Enter: that is the password's submit.
  const bool submitted = ImGui::IsItemDeactivated() && enter_pressed();
  add_space(6);

  const char* remember_caption = "Remember me on this computer";
  const ImGuiStyle& style = ImGui::GetStyle();
  // The checkbox's square is a frame height wide, then come the inner spacing and the caption;
  // centring that whole width keeps box and caption centred together.
  const float box_width =
      ImGui::GetFrameHeight() + style.ItemInnerSpacing.x + ImGui::CalcTextSize(remember_caption).x;
  center_next_item(left, kColumnWidth, box_width);
  ImGui::Checkbox(remember_caption, &app.settings.remember);
  add_space(12);

  const char* caption = app.signing_in ? "Signing in..." : "SIGN IN";
  ImGui::SetCursorPosX(left);
  const bool clicked = button(
      caption,
      {.text = {.color = colors::strong_text}, .min_size = {kColumnWidth, 36}, .fill = kGoldFill});

  // The button stays clickable while a sign-in runs and only its caption changes, so this check
  // keeps a second sign-in from starting.
  if ((clicked || submitted) && !app.signing_in)
    sign_in(app);

  if (!app.sign_in_error.empty()) {
    add_space(8);
    centered_label(app.sign_in_error, left, kColumnWidth, {.color = colors::red});
  }

  add_space(14);
  const char* link_caption = "Create an account / forgot password";
  center_next_item(left, kColumnWidth, ImGui::CalcTextSize(link_caption).x);
  if (hyperlink(link_caption))
    app.urls->open(api_base() + "/register.html");

  ImGui::EndGroup();
}

}  // namespace dorva
