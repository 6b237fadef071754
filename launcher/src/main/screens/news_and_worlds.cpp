/*
 * Draws the news and the worlds side by side in a two-column table, each column with its own
 * scroll area. The world lines show the app's selected index and set it when clicked, and
 * "Refresh" asks the app for new lists. Each world's status line takes its word and color from
 * status_of, and its build from the world's required version.
 */
#include "main/screens/news_and_worlds.h"

#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>

#include "main/app.h"
#include "main/fonts.h"
#include "main/screens/widgets.h"
#include "main/style.h"

namespace dorva {
namespace {

constexpr TextStyle kHeading{.size = heading_text_size, .color = colors::gold};
constexpr TextStyle kEmptyList{.color = colors::grey, .wrap = true};
const std::string kAnyBuild = "any";  // a world that names no build

struct WorldStatus {
  std::string_view word;
  ImU32 color;
};

// Maintenance wins over the online flag: a world both in maintenance and online shows
// "maintenance" in gold.
WorldStatus status_of(const WorldInfo& world) {
  if (world.maintenance)
    return {"maintenance", colors::gold};
  if (world.online)
    return {"online", colors::green};
  return {"offline", colors::red};
}

void news_column(const LauncherApp& app) {
  label("News", kHeading);
  ImGui::Separator();
  // EndChild follows whatever BeginChild returns, as the toolkit requires.
  ImGui::BeginChild("news");
  for (const NewsPost& post : app.news) {
    label(post.title, {.color = colors::gold, .strong = true, .wrap = true});
    label(post.body, {.size = 12.5f, .wrap = true});
    add_space(10);
  }
  if (app.news.empty())
    label("Quiet on the orlane.", kEmptyList);
  ImGui::EndChild();
}

void worlds_column(LauncherApp& app) {
  label("Worlds", kHeading);
  ImGui::Separator();
  ImGui::BeginChild("worlds");
  std::optional<std::size_t> clicked;
  for (std::size_t i = 0; i < app.worlds.size(); ++i) {
    const WorldInfo& world = app.worlds[i];
    const WorldStatus status = status_of(world);
    // Names can repeat: each line is told apart by its place in the list.
    ImGui::PushID(static_cast<int>(i));
    // e.g. "Ember  (120 / 500)  [EU]" for a world of that name, population, capacity and region.
    const std::string line = world.name + "  (" + std::to_string(world.population) + " / " +
                             std::to_string(world.max_population) + ")  [" + world.region + "]";
    if (selectable_label(line, i == app.selected_world))
      clicked = i;
    ImGui::Indent();
    // A world with no required build reads "build any", matching play, which starts such a world
    // with any install or none.
    const std::string& build = world.required_version.empty() ? kAnyBuild : world.required_version;
    label(std::string(status.word) + " \u2014 " + world.ruleset + " \u2014 build " + build,
          {.size = 11, .color = status.color, .wrap = true});
    ImGui::Unindent();
    ImGui::PopID();
    add_space(4);
  }
  // The selection shows from the next frame, after every line was drawn with the old one.
  if (clicked)
    app.selected_world = *clicked;
  // The empty-list note comes after the loop, so "Refresh" still follows it.
  if (app.worlds.empty())
    label("No worlds are visible.", kEmptyList);
  add_space(8);
  if (button("Refresh"))
    app.refresh_lists();
  ImGui::EndChild();
}

}  // namespace

void news_and_worlds(LauncherApp& app) {
  // BeginTable returns false when the table is not shown, and EndTable must then not be called,
  // hence the early return.
  if (!ImGui::BeginTable("news_and_worlds", 2, ImGuiTableFlags_SizingStretchSame))
    return;
  ImGui::TableNextColumn();
  news_column(app);
  ImGui::TableNextColumn();
  worlds_column(app);
  ImGui::EndTable();
}

}  // namespace dorva
