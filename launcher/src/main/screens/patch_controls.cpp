#include "main/screens/patch_controls.h"

#include <imgui.h>

#include <algorithm>
#include <charconv>
#include <string>

#include "common/overloaded.h"
#include "main/app.h"
#include "main/install_folder.h"
#include "main/play.h"
#include "main/screens/row.h"
#include "main/style.h"
#include "patcher/version_file.h"

namespace dorva {
namespace {

const ImVec2 kBigButton{160, 44};
constexpr float kProgressWidth = 320;
const ButtonStyle kPlayStyle{.text = {.size = 20, .color = colors::dark_text, .strong = true},
                             .min_size = kBigButton,
                             .fill = kGoldFill};
const ButtonStyle kUpdateStyle{.text = {.size = 18, .strong = true}, .min_size = kBigButton};
const ButtonStyle kBigPlainStyle{.min_size = kBigButton};
constexpr TextStyle kGreyLabel{.color = colors::grey};
constexpr TextStyle kRedLabel{.color = colors::red};

// `bytes` in MB of 2^20 bytes, with one digit after the point: "1.5".
std::string megabytes(std::uint64_t bytes) {
  char text[32];
  const double value = static_cast<double>(bytes) / (1 << 20);
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1).ptr;
  return std::string(text, end);
}

// The left part of the row, for each state of the patcher. The row lays it out twice a frame,
// once unseen to measure it: nothing here may act but on a click.
// `installed`: whether the install folder holds a version.txt, read once per frame.
void state_controls(LauncherApp& app, Row& row, const PatchState& state, bool installed) {
  // Before the first run, as during a check.
  auto checking = [&] {
    ImGui::BeginDisabled();
    row.button("Checking files...");
    ImGui::EndDisabled();
  };
  std::visit(
      Overloaded{
          [&](const PatchState::Idle&) { checking(); },
          [&](const PatchState::Checking&) { checking(); },
          [&](const PatchState::UpToDate& s) {
            const bool may_play = app.profile && app.profile->game_access;
            ImGui::BeginDisabled(!may_play || app.launching);
            if (row.button("  PLAY  ", kPlayStyle))
              play(app);
            ImGui::EndDisabled();
            row.label("build " + s.build, kGreyLabel);
            if (!may_play)
              row.label("Redeem an invite code on the website to unlock the game.", kRedLabel);
          },
          [&](const PatchState::UpdateAvailable& s) {
            if (row.button(installed ? "  UPDATE  " : "  INSTALL  ", kUpdateStyle))
              app.patch_tx.send(PatchCommand::Install);
            row.label("build " + s.build + ": " + std::to_string(s.file_count) + " file(s), " +
                          megabytes(s.bytes) + " MB",
                      kGreyLabel);
          },
          [&](const PatchState::Downloading& s) {
            ImGui::BeginDisabled();
            row.button("Updating...", kBigPlainStyle);
            ImGui::EndDisabled();
            const float fraction =
                s.total == 0 ? 0.0f
                             : std::clamp(static_cast<float>(s.done) / static_cast<float>(s.total),
                                          0.0f, 1.0f);
            row.progress_bar(
                fraction, kProgressWidth,
                s.file + " \u2014 " + megabytes(s.done) + " / " + megabytes(s.total) + " MB");
          },
          [&](const PatchState::Failed& s) {
            if (row.button("  RETRY  ", kBigPlainStyle))
              app.patch_tx.send(PatchCommand::Check);
            row.label(s.message, kRedLabel);
          },
      },
      state.value);
}

constexpr std::string_view kRepair = "Repair files";
constexpr std::string_view kRecheck = "Re-check";
constexpr std::string_view kChange = "Change...";

// What the right part's buttons take of the row, with the spacing between them.
float folder_buttons_width() {
  return button_size(kRepair).x + button_size(kRecheck).x + button_size(kChange).x +
         2 * ImGui::GetStyle().ItemSpacing.x;
}

// The right part, from the row's right end leftwards.
void folder_controls(LauncherApp& app, Row& row) {
  row.from_right();
  if (row.button(kRepair))
    app.patch_tx.send(PatchCommand::Repair);
  if (row.button(kRecheck))
    app.patch_tx.send(PatchCommand::Check);
  // The patcher's state as it is now, not the frame's copy: a download may have begun since.
  const bool downloading = app.patch_state->get().is<PatchState::Downloading>();
  ImGui::BeginDisabled(downloading);
  if (row.button(kChange))
    change_install_folder(app);
  else if (ImGui::IsItemHovered())
    ImGui::SetTooltip("Choose where the game installs");
  ImGui::EndDisabled();
  row.label("Install dir: " + app.settings.install_dir, {.size = 11, .color = colors::grey});
}

}  // namespace

void patch_controls(LauncherApp& app, const PatchState& state) {
  add_space(8);
  {
    const bool tall = !state.is<PatchState::Idle>() && !state.is<PatchState::Checking>();
    // version.txt is read anew each frame, so UPDATE or INSTALL follows the folder's contents;
    // once, as the row lays its left part out twice.
    const bool installed = state.is<PatchState::UpdateAvailable>() &&
                           installed_version(app.settings.install_dir).has_value();
    // The patcher's texts wrap left of the buttons on the right, and the row grows to hold
    // them; the install folder takes what room remains.
    Row row(tall ? kBigButton.y : ImGui::GetFrameHeight(), folder_buttons_width(),
            [&](Row& left) { state_controls(app, left, state, installed); });
    folder_controls(app, row);
  }
  add_space(6);
  if (!app.notice.empty())
    label(app.notice, {.size = 12, .color = colors::grey, .wrap = true});
  add_space(6);
}

}  // namespace dorva
