// The window shell's input: events waiting before a frame reach the toolkit so that no key press,
// release or click is lost, in their order, with typed text applied where it was typed.
#include "main/platform/frame_input.h"

#include <gtest/gtest.h>
#include <imgui_stdlib.h>

#include <string>
#include <vector>

#include "main/sdl_frames.h"

namespace dorva {
namespace {

using testing::SdlFrames;

// What the toolkit saw of one key, frame by frame: "p" pressed, "r" released, "-" neither.
std::string trace_of_key(SdlFrames& ui, SDL_Scancode key) {
  // The callback runs once per frame, so the string's length is the number of frames it took to
  // drain the queued events.
  std::string trace;
  ui.frames_until_idle([&] {
    // Passing false ignores auto-repeat. The press is tested first, so a frame that saw both a
    // press and a release would show only 'p'.
    trace += ImGui::IsKeyPressed(key, false) ? 'p' : ImGui::IsKeyReleased(key) ? 'r' : '-';
  });
  return trace;
}

// The press and release wait together before a single frame, yet they land in two frames. Had both
// been taken in one frame, the toolkit would see neither a down state nor a later up, and the
// trace would not be "pr".
TEST(WindowEvents, AKeyPressedAndReleasedBeforeOneFrameIsPressedThenReleased) {
  SdlFrames ui;
  ui.tap(SDL_SCANCODE_RETURN);
  EXPECT_EQ(trace_of_key(ui, SDL_SCANCODE_RETURN), "pr");
}

TEST(WindowEvents, EveryTapOfAKeyCountsWhenSeveralWait) {
  SdlFrames ui;
  for (int i = 0; i < 3; ++i)
    ui.tap(SDL_SCANCODE_BACKSPACE);
  // Three queued taps give six frames, one per change of the key: each press and each release of
  // the same key forces a new frame.
  EXPECT_EQ(trace_of_key(ui, SDL_SCANCODE_BACKSPACE), "prprpr");
}

TEST(WindowEvents, DifferentKeysShareAFrameAndKeepTheirOrder) {
  SdlFrames ui;
  // Everything is queued before any frame runs: Shift down, then a Tab tap carrying the left-Shift
  // modifier, then Shift up.
  ui.key(SDL_SCANCODE_LSHIFT, true, KMOD_LSHIFT);
  ui.tap(SDL_SCANCODE_TAB, KMOD_LSHIFT);
  ui.key(SDL_SCANCODE_LSHIFT, false);
  std::vector<std::string> frames;
  ui.frames_until_idle([&] {
    std::string seen;
    if (ImGui::IsKeyPressed(SDL_SCANCODE_TAB, false))
      seen += "tab ";
    if (ImGui::IsKeyReleased(SDL_SCANCODE_TAB))
      seen += "tab-up ";
    if (ImGui::GetIO().KeyShift)
      seen += "shift";
    // Expected trace: the first frame holds Shift's press and Tab's press. The second holds Tab's
    // release and Shift's release, so KeyShift is already false there.
    frames.push_back(seen);
  });
  // Shift and Tab go down together, with Shift held as the press had it.
  EXPECT_EQ(frames, (std::vector<std::string>{"tab shift", "tab-up "}));
}

TEST(WindowEvents, TypedTextAndEditingKeysApplyInTheOrderTyped) {
  struct Case {
    const char* name;
    std::function<void(SdlFrames&)> type;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"text, Backspace, text",
       [](SdlFrames& ui) {
         // From "xy", 'a' is appended, Backspace erases it and 'b' follows, giving "xyb". If the
         // text were applied after the key, the result would differ.
         ui.text("a");
         ui.tap(SDL_SCANCODE_BACKSPACE);
         ui.text("b");
       },
       "xyb"},
      {"Backspace, then text",
       [](SdlFrames& ui) {
         // Backspace first removes 'y' from "xy", then 'a' is appended, giving "xa".
         ui.tap(SDL_SCANCODE_BACKSPACE);
         ui.text("a");
       },
       "xa"},
      {"Backspace held with text in between",
       [](SdlFrames& ui) {
         // The press alone deletes 'y'. The text typed while the key is held, and after its
         // release, is kept: "x" + "a" + "b".
         ui.key(SDL_SCANCODE_BACKSPACE, true);
         ui.text("a");
         ui.key(SDL_SCANCODE_BACKSPACE, false);
         ui.text("b");
       },
       "xab"},
      {"several characters at once", [](SdlFrames& ui) { ui.text("\xC5\xBC\xC3\xB3\xC5\x82w"); },
       "xy\xC5\xBC\xC3\xB3\xC5\x82w"},
  };
  // Each case gets its own event queue and a fresh "xy" field, so no caret or focus carries over
  // between cases.
  for (const Case& c : cases) {
    SdlFrames ui;
    std::string field = "xy";
    const auto draw = [&] {
      ImGui::SetNextWindowPos({0, 0});
      ImGui::SetNextWindowSize({400, 200});
      ImGui::Begin("w", nullptr, ImGuiWindowFlags_NoDecoration);
      ImGui::InputText("##field", &field);
      ImGui::End();
    };
    // The first frame lays the window out, so the click that follows has an input field under it.
    ui.frame(draw);
    ui.click({100, 15});  // into the field; the caret goes to the end of its text
    // The click is drained before typing starts, so the field is active when the typed events
    // arrive.
    ui.frames_until_idle(draw);
    c.type(ui);
    ui.frames_until_idle(draw);
    EXPECT_EQ(field, c.expected) << c.name;
  }
}

TEST(WindowEvents, AClickBeforeOneFrameClicksAtWhereItHappened) {
  SdlFrames ui;
  int clicks = 0;
  const auto draw = [&] {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({400, 200});
    ImGui::Begin("w", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::SetCursorPos({100, 100});
    if (ImGui::Button("press", {80, 30}))
      ++clicks;
    ImGui::End();
  };
  ui.frame(draw);
  ui.click({140, 115});
  ui.click({140, 115});  // a second click waiting behind the first
  // Each click is a press and a release of the same button, and each of those changes needs its
  // own frame: two clicks take four frames.
  EXPECT_EQ(ui.frames_until_idle(draw), 4);
  EXPECT_EQ(clicks, 2);
  ui.click({10, 10});  // beside the button
  ui.frames_until_idle(draw);
  // A click outside the button's rectangle, which spans x 100–180 and y 100–130, adds no click.
  EXPECT_EQ(clicks, 2);
}

TEST(WindowEvents, OneFrameTakesEventsUpToTheSecondChangeOfAKeyOrButton) {
  // SDL_Event e{} zeroes the event, so only the type, scancode and repeat flag set here differ
  // between the test events.
  const auto key = [](Uint32 type, SDL_Scancode code, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat;
    return e;
  };
  const auto button = [](Uint32 type, Uint8 which) {
    SDL_Event e{};
    e.type = type;
    e.button.button = which;
    return e;
  };
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  const SDL_Event a_down = key(SDL_KEYDOWN, SDL_SCANCODE_A), a_up = key(SDL_KEYUP, SDL_SCANCODE_A);
  const SDL_Event b_down = key(SDL_KEYDOWN, SDL_SCANCODE_B);
  const SDL_Event a_repeat = key(SDL_KEYDOWN, SDL_SCANCODE_A, 1);
  const SDL_Event left_down = button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
  const SDL_Event left_up = button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
  const SDL_Event right_up = button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
  const SDL_Event left_key_down = key(SDL_KEYDOWN, SDL_SCANCODE_LEFT);

  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    std::size_t taken;
  };
  // Worked from the cases: the frame stops just before an event that changes an already changed
  // key or button a second time. For example, a_down then text then a_up takes 2. Repeats and a
  // different button don't count as such a change. Text stops the frame after LEFT was pressed but
  // not after A or B, so 'text after an editing key' takes 3 and 'text after a key that types'
  // takes all 4.
  const std::vector<Case> cases = {
      {"nothing", {}, 0},
      {"a press and other keys", {a_down, b_down, motion, text, left_down}, 5},
      {"a press and its release", {a_down, text, a_up, b_down}, 2},
      {"a release and a new press", {a_up, motion, a_down}, 2},
      {"repeats change nothing", {a_down, a_repeat, a_repeat, b_down}, 4},
      {"a click", {motion, left_down, motion, left_up}, 3},
      {"different buttons", {left_down, right_up, motion}, 3},
      {"text after an editing key", {text, left_key_down, motion, text}, 3},
      {"text after a key that types", {a_down, text, b_down, text}, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(events_for_one_frame(c.events), c.taken) << c.name;
}

}  // namespace
}  // namespace dorva
