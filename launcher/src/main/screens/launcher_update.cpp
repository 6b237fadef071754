#include "main/screens/launcher_update.h"

#include <imgui.h>

#include <numbers>

#include "main/app.h"
#include "main/jobs.h"
#include "main/launcher_update.h"
#include "main/screens/widgets.h"
#include "main/style.h"

namespace dorva {
namespace {

// A quarter-open ring that turns about once a second, as tall as a button.
void spinner() {
  const float size = ImGui::GetFrameHeight();
  ImGui::Dummy({size, size});
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 center{min.x + size / 2, min.y + size / 2};
  const float thickness = 2.0f;
  const float radius = size / 2 - thickness;
  constexpr float kTurn = 2 * std::numbers::pi_v<float>;
  const float start = static_cast<float>(ImGui::GetTime()) * kTurn;
  ImDrawList& draw = *ImGui::GetWindowDrawList();
  draw.PathArcTo(center, radius, start, start + kTurn * 0.75f, 24);
  draw.PathStroke(ImGui::GetColorU32(ImGuiCol_Text), 0, thickness);
}

void start_self_update(LauncherApp& app) {
  if (!app.launcher_update)
    return;
  const LauncherUpdateOffer offer = *app.launcher_update;
  app.self_updating = true;
  app.self_update_error.clear();
  spawn_job(self_update_job, offer.sha256, offer.version, app.api, app.events_tx);
}

}  // namespace

void launcher_update_row(LauncherApp& app, const std::string& version) {
  // The labels sit on the button's text line.
  ImGui::AlignTextToFramePadding();
  label("Launcher update available (v" + version + ")", {.color = colors::gold});
  ImGui::SameLine();
  if (app.self_updating) {
    spinner();
    ImGui::SameLine();
    label("updating...", {.color = colors::grey});
  } else if (ImGui::Button("Update & restart")) {
    start_self_update(app);
  }
  if (!app.self_update_error.empty()) {
    // A long error wraps within the row's width, its lines starting where its first one does;
    // the panel grows to hold them.
    ImGui::SameLine();
    label(app.self_update_error, {.color = colors::red, .wrap = true});
  }
}

}  // namespace dorva
