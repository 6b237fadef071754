// The sign-in screen worked from the keyboard alone: Tab reaches every field and control, Space or
// Enter activates the focused one, and Enter in a text field keeps its meaning.
#include "main/platform/keyboard_navigation.h"

#include <gtest/gtest.h>
#include <imgui_stdlib.h>

#include <string>
#include <vector>

#include "main/app_fixture.h"
#include "main/screens/sign_in.h"
#include "main/sdl_frames.h"

namespace dorva {
namespace {

using testing::AppFixture;
using testing::SdlFrames;

// The fixture draws the sign-in window in SDL-driven frames. Each key or text input is followed by
// frames until idle, so focus moves and actions land before the next check.
class KeyboardSignIn : public ::testing::Test, protected AppFixture {
 protected:
  void SetUp() override {
    make_app();
    // Drawn to idle before any key, so the first Tab moves focus in a window that is already laid
    // out.
    ui.frames_until_idle(screen);
  }

  // Taps `key` `times` times, each with the frames it takes.
  void tap(SDL_Scancode key, int times = 1, Uint16 mod = KMOD_NONE) {
    // Frames run after each tap, so a later tap acts on the focus the earlier one left.
    for (int i = 0; i < times; ++i) {
      ui.tap(key, mod);
      ui.frames_until_idle(screen);
    }
  }
  void type(const char* text) {
    ui.text(text);
    ui.frames_until_idle(screen);
  }

  // Each started sign-in ends with one event from its job.
  void expect_one_job() {
    auto event = next_event();
    ASSERT_TRUE(event);
    EXPECT_TRUE(std::holds_alternative<AppEvent::SignInFailed>(event->value));
    // No second event may follow; a key that started two sign-ins would leave one here.
    EXPECT_FALSE(app->events_rx.try_recv());
  }

  SdlFrames ui;
  std::function<void()> screen = [this] { draw_sign_in_window(); };
};

// Tab order: ACCOUNT, PASSWORD, the check box, SIGN IN, the account link, then round again.
constexpr int kTabsToCheckBox = 3;
// These counts start from the opening screen, where the first Tab reaches ACCOUNT. A new focusable
// control before the link shifts the later counts.
constexpr int kTabsToButton = 4;
constexpr int kTabsToLink = 5;

TEST_F(KeyboardSignIn, TabReachesTheFieldsInOrderAndTypingFillsThem) {
  tap(SDL_SCANCODE_TAB);
  type("ana");
  tap(SDL_SCANCODE_TAB);
  type("pw");
  EXPECT_EQ(app->account_input, "ana");
  EXPECT_EQ(app->password_input, "pw");
  // Tab out of the password field must not act like Enter there.
  EXPECT_FALSE(app->signing_in) << "leaving the password field with Tab starts nothing";
}

TEST_F(KeyboardSignIn, SpaceOrEnterOnTheCheckBoxFlipsRemember) {
  // remember starts true, and each of Space, Return and keypad Enter flips it once: false, true,
  // false.
  ASSERT_TRUE(app->settings.remember);
  tap(SDL_SCANCODE_TAB, kTabsToCheckBox);
  tap(SDL_SCANCODE_SPACE);
  EXPECT_FALSE(app->settings.remember);
  tap(SDL_SCANCODE_RETURN);
  EXPECT_TRUE(app->settings.remember);
  tap(SDL_SCANCODE_KP_ENTER);
  EXPECT_FALSE(app->settings.remember);
  EXPECT_FALSE(app->signing_in);
}

TEST_F(KeyboardSignIn, SpaceOnSignInSignsIn) {
  // A previous error is set so the test can see that starting a sign-in clears it.
  app->sign_in_error = "Invalid credentials.";
  tap(SDL_SCANCODE_TAB, kTabsToButton);
  EXPECT_FALSE(app->signing_in);
  tap(SDL_SCANCODE_SPACE);
  EXPECT_TRUE(app->signing_in);
  EXPECT_EQ(app->sign_in_error, "");
  expect_one_job();
}

TEST_F(KeyboardSignIn, EnterOnSignInSignsIn) {
  tap(SDL_SCANCODE_TAB, kTabsToButton);
  tap(SDL_SCANCODE_RETURN);
  EXPECT_TRUE(app->signing_in);
  expect_one_job();
}

TEST_F(KeyboardSignIn, ShiftTabStepsBack) {
  tap(SDL_SCANCODE_TAB, kTabsToButton);
  // One Shift+Tab from SIGN IN lands on the check box, so Space flips remember instead of signing
  // in.
  tap(SDL_SCANCODE_TAB, 1, KMOD_LSHIFT);
  tap(SDL_SCANCODE_SPACE);
  EXPECT_FALSE(app->settings.remember);
  EXPECT_FALSE(app->signing_in);
}

TEST_F(KeyboardSignIn, SpaceOrEnterOnTheLinkOpensTheAccountPage) {
  tap(SDL_SCANCODE_TAB, kTabsToLink);
  tap(SDL_SCANCODE_RETURN);
  ASSERT_EQ(urls->opened.size(), 1u);
  // Return opens a URL ending in "/register.html", and Space on the same link opens it a second
  // time.
  EXPECT_TRUE(urls->opened[0].ends_with("/register.html"));
  tap(SDL_SCANCODE_SPACE);
  EXPECT_EQ(urls->opened.size(), 2u);
  EXPECT_FALSE(app->signing_in);
}

TEST_F(KeyboardSignIn, TabGoesRoundToTheFirstField) {
  // Five tabs reach the link, and the sixth wraps to ACCOUNT, so the typed text fills it.
  tap(SDL_SCANCODE_TAB, kTabsToLink + 1);
  type("ana");
  EXPECT_EQ(app->account_input, "ana");
}

TEST_F(KeyboardSignIn, EnterInThePasswordFieldSignsInAndInTheAccountFieldDoesNot) {
  tap(SDL_SCANCODE_TAB);
  type("ana");
  // Return in the account field starts nothing. The same key in the password field starts the
  // sign-in.
  tap(SDL_SCANCODE_RETURN);
  EXPECT_FALSE(app->signing_in);
  tap(SDL_SCANCODE_TAB);
  type("pw");
  tap(SDL_SCANCODE_RETURN);
  EXPECT_TRUE(app->signing_in);
  expect_one_job();
}

TEST_F(KeyboardSignIn, NeitherSpaceNorEnterStartsASecondSignIn) {
  // A sign-in in progress must block both keys. The kept error and the empty channel show that no
  // new sign-in started.
  app->signing_in = true;
  app->sign_in_error = "kept";  // a sign-in would clear it
  tap(SDL_SCANCODE_TAB, kTabsToButton);
  tap(SDL_SCANCODE_SPACE);
  tap(SDL_SCANCODE_RETURN);
  EXPECT_EQ(app->sign_in_error, "kept");
  EXPECT_FALSE(app->events_rx.try_recv());
}

// A bare panel with a text field and three buttons, where only "second" is enabled until
// first_enabled is set. Tab and Shift+Tab must skip the disabled buttons.
TEST(Keyboard, TabStepsOverDisabledControls) {
  SdlFrames ui;
  std::string field;
  bool first_enabled = false;
  std::vector<std::string> pressed;
  const auto draw = [&] {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({400, 300});
    ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::InputText("##field", &field);
    for (const char* caption : {"first", "second", "third"}) {
      // With first_enabled false, "first" and "third" are disabled.
      const bool disabled = caption != std::string("second") && !first_enabled;
      ImGui::BeginDisabled(disabled);
      if (ImGui::Button(caption))
        pressed.push_back(caption);
      ImGui::EndDisabled();
    }
    ImGui::End();
  };
  const auto tap = [&](SDL_Scancode key, Uint16 mod = KMOD_NONE) {
    ui.tap(key, mod);
    ui.frames_until_idle(draw);
  };
  ui.frames_until_idle(draw);
  tap(SDL_SCANCODE_TAB);  // the field
  tap(SDL_SCANCODE_TAB);  // over "first" to "second"
  tap(SDL_SCANCODE_SPACE);
  // Tab from "second" skips "third" and wraps to the field, so the typed "x" goes into the field.
  tap(SDL_SCANCODE_TAB);  // over "third", round to the field
  ui.text("x");
  ui.frames_until_idle(draw);
  tap(SDL_SCANCODE_TAB, KMOD_LSHIFT);  // back over "third" to "second"
  tap(SDL_SCANCODE_RETURN);
  // Space and then Return each pressed "second", and no disabled button was pressed.
  EXPECT_EQ(pressed, (std::vector<std::string>{"second", "second"}));
  EXPECT_EQ(field, "x");

  // Once "first" is enabled, Shift+Tab from "second" stops on it instead of wrapping past it.
  first_enabled = true;
  tap(SDL_SCANCODE_TAB, KMOD_LSHIFT);
  tap(SDL_SCANCODE_SPACE);
  EXPECT_EQ(pressed.back(), "first");
}

}  // namespace
}  // namespace dorva
