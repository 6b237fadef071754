// The sign-in screen in real toolkit frames: typing, Enter, clicks, the caption and the error line.
#include "main/screens/sign_in.h"

#include <gtest/gtest.h>

#include "main/app_fixture.h"
#include "main/headless_ui.h"

namespace dorva {
namespace {

using testing::AppFixture;
using testing::HeadlessUi;
using testing::ScopedEnv;

ImVec2 center(const ImRect& r) {
  return r.GetCenter();
}

// The lines of text drawn in `color`, top to bottom.
std::vector<testing::DrawnText> lines_in(const HeadlessUi& ui, ImU32 color) {
  // Keeps only the texts whose color matches exactly, in the order that texts() gives them.
  std::vector<testing::DrawnText> lines;
  for (auto& t : ui.texts())
    if (t.color == color)
      lines.push_back(std::move(t));
  return lines;
}

// SetUp builds the app and draws one frame. It then finds the two empty text fields by their frame
// fill and the button by its caption, so every test starts with those rectangles known.
class SignInScreen : public ::testing::Test, protected AppFixture {
 protected:
  void SetUp() override {
    make_app();
    draw();
    // The text fields hold no text yet: they are the first two frames in the widget fill.
    const auto frames = ui.areas_of_color(ImGui::GetColorU32(ImGuiCol_FrameBg));
    ASSERT_GE(frames.size(), 2u);
    account_field = frames[0];
    password_field = frames[1];
    // The first filled frame must be above the second, so the account field is taken as the upper
    // one.
    ASSERT_LT(account_field.Max.y, password_field.Min.y);
    const auto sign_in = ui.find("SIGN IN");
    ASSERT_TRUE(sign_in && sign_in->framed);
    button = sign_in->rect;
  }

  void draw() { ui.frame(screen); }

  // Each started sign-in ends with one event from its job.
  void expect_one_job() {
    auto event = next_event();
    ASSERT_TRUE(event);
    // The fixture's app is made with no server address, so the one job started ends with a failure
    // event.
    EXPECT_TRUE(std::holds_alternative<AppEvent::SignInFailed>(event->value));
    // A second event here would mean a second job was started.
    EXPECT_FALSE(app->events_rx.try_recv());
  }

  bool shows(std::string_view text) const { return ui.shows(text); }

  HeadlessUi ui;
  // The same drawing is handed to every click, type and press, so each simulated frame draws the
  // whole sign-in window.
  std::function<void()> screen = [this] { draw_sign_in_window(); };
  ImRect account_field, password_field, button;
};

TEST_F(SignInScreen, ShowsItsTextsAndNoErrorLine) {
  for (const char* text :
       {"D O R V A N T E L M", "A  VELMORAN  SAGA", "ACCOUNT", "PASSWORD",
        "Remember me on this computer", "SIGN IN", "Create an account / forgot password"}) {
    EXPECT_TRUE(shows(text)) << text;
  }
  EXPECT_TRUE(lines_in(ui, colors::red).empty());
  EXPECT_EQ(ui.find("SIGN IN")->color, colors::strong_text);
  EXPECT_EQ(ui.find("Create an account / forgot password")->color, colors::link);
  EXPECT_EQ(button.GetWidth(), 320.0f);
  EXPECT_EQ(button.GetHeight(), 36.0f);
  EXPECT_EQ(account_field.GetWidth(), 320.0f);
  EXPECT_EQ(password_field.GetWidth(), 320.0f);
  // Button and fields share a 320-pixel column, and the button's centre lies at x 430.
  EXPECT_FLOAT_EQ(center(button).x, 430.0f);
}

TEST_F(SignInScreen, TypingFillsTheFieldsAndMasksThePassword) {
  ui.click(center(account_field), screen);
  ui.type("ana", screen);
  ui.click(center(password_field), screen);
  ui.type("pa ss", screen);
  EXPECT_EQ(app->account_input, "ana");
  EXPECT_EQ(app->password_input, "pa ss");
  EXPECT_TRUE(shows("ana"));
  // The password is drawn masked, so its typed text never appears among the drawn texts.
  EXPECT_FALSE(shows("pa ss"));
  EXPECT_FALSE(app->signing_in);
}

TEST_F(SignInScreen, EnterInThePasswordFieldSignsIn) {
  // An error is set in advance to show that starting a sign-in clears it.
  app->sign_in_error = "Invalid credentials.";
  ui.click(center(password_field), screen);
  ui.type("pw", screen);
  ui.press(HeadlessUi::enter, screen);
  EXPECT_TRUE(app->signing_in);
  EXPECT_EQ(app->sign_in_error, "");
  expect_one_job();
}

TEST_F(SignInScreen, KeypadEnterInThePasswordFieldSignsIn) {
  ui.click(center(password_field), screen);
  ui.press(HeadlessUi::keypad_enter, screen);
  EXPECT_TRUE(app->signing_in);
  expect_one_job();
}

TEST_F(SignInScreen, EnterInTheAccountFieldOnlyLeavesIt) {
  ui.click(center(account_field), screen);
  ui.type("ana", screen);
  ui.press(HeadlessUi::enter, screen);
  // An extra frame lets any sign-in that was started late show up in signing_in.
  draw();
  EXPECT_FALSE(app->signing_in);
}

TEST_F(SignInScreen, LeavingThePasswordFieldWithoutEnterStartsNothing) {
  ui.click(center(password_field), screen);
  ui.press(HeadlessUi::tab, screen);
  draw();
  ui.click(center(password_field), screen);
  // A click at an empty spot takes focus from the field; the check below shows that losing focus
  // alone starts no sign-in.
  ui.click({5, 5}, screen);  // somewhere empty
  draw();
  EXPECT_FALSE(app->signing_in);
}

TEST_F(SignInScreen, AClickClearsTheErrorAtOnceAndChangesTheCaptionNextFrame) {
  app->sign_in_error = "Invalid credentials.";
  draw();
  EXPECT_EQ(lines_in(ui, colors::red).size(), 1u);
  EXPECT_EQ(lines_in(ui, colors::red)[0].text, "Invalid credentials.");

  ImGuiIO& io = ImGui::GetIO();
  // The mouse is driven through io directly: one frame with the button held, then one with it
  // released, which is the click.
  io.MousePos = center(button);
  io.MouseDown[0] = true;
  draw();
  io.MouseDown[0] = false;
  draw();  // the click
  EXPECT_TRUE(app->signing_in);
  // The error is gone in the frame of the click, but the caption only reads "Signing in..." one
  // frame later.
  EXPECT_FALSE(shows("Invalid credentials."));
  EXPECT_TRUE(shows("SIGN IN"));
  draw();
  EXPECT_TRUE(shows("Signing in..."));
  EXPECT_FALSE(shows("SIGN IN"));
  expect_one_job();
}

TEST_F(SignInScreen, NeitherClickNorEnterStartsASecondSignIn) {
  app->signing_in = true;
  app->sign_in_error = "kept";  // a sign-in would clear it
  draw();
  ui.click(center(button), screen);
  ui.click(center(password_field), screen);
  ui.press(HeadlessUi::enter, screen);
  EXPECT_EQ(app->sign_in_error, "kept");
  EXPECT_TRUE(shows("Signing in..."));
  // An empty event queue means no job was started.
  EXPECT_FALSE(app->events_rx.try_recv());
}

TEST_F(SignInScreen, TheCheckBoxTogglesRememberInMemoryOnly) {
  ASSERT_TRUE(app->settings.remember);
  // The caption belongs to the check box: a click on it toggles.
  ASSERT_TRUE(ui.click("Remember me on this computer", screen));
  EXPECT_FALSE(app->settings.remember);
  // The toggle changes the in-memory settings only; no settings file is written.
  EXPECT_FALSE(std::filesystem::exists(settings_path()));
  ASSERT_TRUE(ui.click("Remember me on this computer", screen));
  EXPECT_TRUE(app->settings.remember);
}

TEST_F(SignInScreen, TheLinkOpensTheAccountPageOfTheBaseAsGiven) {
  for (const char* base : {"https://play.dorvantelm.example/", "dorvantelm.example"}) {
    ScopedEnv env{{"DORVA_API_BASE", base}};
    ASSERT_TRUE(ui.click("Create an account / forgot password", screen));
  }
  // The page address is the base as given with "/register.html" appended. So a base ending in a
  // slash gives a double slash, and a base without a scheme gets none added.
  EXPECT_EQ(urls->opened,
            (std::vector<std::string>{"https://play.dorvantelm.example//register.html",
                                      "dorvantelm.example/register.html"}));
  EXPECT_FALSE(app->signing_in);
}

TEST_F(SignInScreen, ALongErrorWrapsInTheColumn) {
  app->sign_in_error =
      std::string(40, 'x') + " " + std::string(40, 'y') + " " + std::string(40, 'z');
  draw();
  const auto lines = lines_in(ui, colors::red);
  // Three 40-character words each take a line of their own, held inside the button's x span give
  // or take one pixel.
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& line : lines) {
    EXPECT_GE(line.text_rect.Min.x, button.Min.x - 1);
    EXPECT_LE(line.text_rect.Max.x, button.Max.x + 1);
  }
  EXPECT_EQ(lines[0].text, std::string(40, 'x'));
  EXPECT_EQ(lines[2].text, std::string(40, 'z'));
}

}  // namespace
}  // namespace dorva
