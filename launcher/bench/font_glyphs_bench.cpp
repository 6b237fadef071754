// The font atlas's cost: the starting atlas that start-up builds before the first frame, and the
// frame that first shows a text in a new script (finding its characters, building the atlas anew,
// laying the frame out again), each up to the pixels the renderer uploads as its texture.
// Run: launcher/bench/font_glyphs.sh [build folder] [core]
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <string>

#include "main/fonts.h"

namespace {

using dorva::FontChange;
using dorva::TextFonts;

struct Context {
  Context() {
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = {860, 560};
    io.DeltaTime = 1.0f / 60.0f;
  }
  ~Context() { ImGui::DestroyContext(context); }
  ImGuiContext* context = ImGui::CreateContext();
};

// The pixels the renderer uploads; converting them is part of every atlas change.
void texture_pixels() {
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  benchmark::DoNotOptimize(pixels);
  ImGui::GetIO().Fonts->ClearTexData();
}

// One frame with `text` as a body-size label, laid out until nothing is missing.
int frame_with(TextFonts& fonts, const std::string& text) {
  int layouts = 0;
  for (FontChange change = FontChange::kLayout; change != FontChange::kNone; ++layouts) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({860, 560});
    ImGui::Begin("news", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::TextUnformatted("Patch notes");
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::End();
    ImGui::Render();
    change = fonts.load_missing(*ImGui::GetDrawData());
    if (change == FontChange::kAtlas)
      texture_pixels();
  }
  return layouts;
}

// What start-up built before glyphs were loaded on demand: Latin-1 and three more at every size.
void starting_atlas_of_latin1(benchmark::State& state) {
  for (auto _ : state) {
    Context context;
    dorva::load_fonts(*ImGui::GetIO().Fonts, 1.0f);
    texture_pixels();
  }
}
BENCHMARK(starting_atlas_of_latin1)->Unit(benchmark::kMillisecond);

void starting_atlas(benchmark::State& state) {
  for (auto _ : state) {
    Context context;
    TextFonts fonts(*ImGui::GetIO().Fonts, 1.0f);
    texture_pixels();
  }
}
BENCHMARK(starting_atlas)->Unit(benchmark::kMillisecond);

void frame_with_new_script(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      Context context;
      TextFonts fonts(*ImGui::GetIO().Fonts, 1.0f);
      texture_pixels();
      frame_with(fonts, "Server maintenance tonight.");  // the toolkit's first frame
      state.ResumeTiming();
      benchmark::DoNotOptimize(frame_with(fonts, text));
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
const std::string kChinese =
    "\u65B0\u4E16\u754C\u5468\u4E94\u5F00\u653E\uFF0C\u6B22\u8FCE\u6240\u6709\u73A9\u5BB6\u3002";

// The first text of the process that needs a system font also starts fontconfig.
BENCHMARK_CAPTURE(frame_with_new_script, first_system_font_of_the_process, kChinese)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(
    frame_with_new_script, cyrillic,
    std::string("\u041D\u043E\u0432\u044B\u0439 \u043C\u0438\u0440 \u0436\u0434\u0451"
                "\u0442 \u0432\u0441\u0435\u0445 \u0438\u0433\u0440\u043E\u043A\u043E"
                "\u0432: \u0441\u0435\u0440\u0432\u0435\u0440\u044B \u043E\u0442\u043A"
                "\u0440\u044B\u0442\u044B \u0441 \u043F\u044F\u0442\u043D\u0438\u0446"
                "\u044B."))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame_with_new_script, greek,
                  std::string("\u039D\u03AD\u03BF\u03C2 \u03BA\u03CC\u03C3\u03BC\u03BF\u03C2 "
                              "\u03B1\u03BD\u03BF\u03AF\u03B3\u03B5\u03B9 \u03C4\u03B7\u03BD "
                              "\u03A0\u03B1\u03C1\u03B1\u03C3\u03BA\u03B5\u03C5\u03AE."))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame_with_new_script, chinese_from_a_system_font, kChinese)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
