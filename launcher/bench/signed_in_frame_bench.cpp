// One frame of the signed-in window with 1,000 worlds and 100 news posts, drawn without a window
// (the toolkit's frame, the launcher's frame update and the draw data; no GPU), in CPU time.
// Run: taskset -c 2 build/launcher/bench/signed_in_frame_bench --benchmark_repetitions=10
//        --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

#include "common/channel.h"
#include "main/app.h"
#include "main/fonts.h"
#include "main/style.h"
#include "net/api_client.h"
#include "patcher/install_dir.h"

namespace {

using namespace dorva;

// Builds 1,000 worlds whose fields cycle at different periods, so the list mixes every state:
// regions alternate, every third world is Hardcore, every 17th is in maintenance, every fifth is
// offline and every fourth has no required version; population (i * 37) % 2100 can pass the
// maximum of 2000, as i = 56 gives 2072.
std::vector<WorldInfo> many_worlds() {
  std::vector<WorldInfo> worlds;
  for (int i = 0; i < 1000; ++i) {
    WorldInfo w;
    w.id = "w-" + std::to_string(i);
    w.name = "World " + std::to_string(1000 + i);
    w.region = i % 2 ? "EU" : "US";
    w.ruleset = i % 3 ? "Standard" : "Hardcore";
    w.maintenance = i % 17 == 0;
    w.online = i % 5 != 0;
    w.required_version = i % 4 ? "1.4.0" : "";
    w.max_population = 2000;
    w.population = (i * 37) % 2100;
    worlds.push_back(std::move(w));
  }
  return worlds;
}

// A hundred posts with the same body, each dated 86,400 seconds (one day) before the one above it.
std::vector<NewsPost> many_posts() {
  std::vector<NewsPost> news;
  for (int i = 0; i < 100; ++i) {
    news.push_back({"Patch notes " + std::to_string(i),
                    "Faster loading of the world map, fixes to the crafting window and a new "
                    "festival quest line in the northern cities.",
                    1733011200 - i * 86400});
  }
  return news;
}

void BM_SignedInFrame(benchmark::State& state) {
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = {860, 560};
  io.DeltaTime = 0.25f;
  ImGui::GetStyle() = launcher_style(ImGui::GetStyle());
  load_fonts(*io.Fonts, 1.0f);
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  // Builds the font atlas once, before the first NewFrame, which needs a built atlas; it is not
  // rebuilt inside the timed loop.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);

  {
    // The receiver stays alive to the end of the block, so any patch command the app sends during
    // a frame is queued rather than refused.
    auto [patch_tx, patch_rx] = make_channel<PatchCommand>();
    LauncherSettings settings = default_settings();
    auto patch_state =
        std::make_shared<SharedPatchState>(PatchState{PatchState::UpToDate{"1.4.0"}});
    LauncherApp app(settings, AppParts{.api = ApiClient::create("http://127.0.0.1:9"),
                                       .patch_state = patch_state,
                                       .patch_tx = std::move(patch_tx),
                                       .install_dir_shared =
                                           std::make_shared<SharedInstallDir>(settings.install_dir),
                                       .secrets = nullptr,
                                       .urls = nullptr,
                                       .folders = nullptr});
    // Sign-in and both lists are set directly and through apply, so every frame draws the full
    // signed-in view without waiting on any answer.
    Profile profile;
    profile.account = "bench";
    profile.game_access = true;
    app.profile = profile;
    app.signed_in = true;
    app.apply(AppEvent{AppEvent::WorldsLoaded{many_worlds()}});
    app.apply(AppEvent{AppEvent::NewsLoaded{many_posts()}});

    // Each iteration is one whole frame; the vertex count is read so the draw data cannot be
    // dropped as unused.
    for (auto _ : state) {
      ImGui::NewFrame();
      app.update();
      ImGui::Render();
      benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    }
  }
  // The context goes only after the block, so the app and its channel never outlive the toolkit
  // context they drew into.
  ImGui::DestroyContext(context);
}
BENCHMARK(BM_SignedInFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
