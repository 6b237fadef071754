// The title bar in real toolkit frames: its texts, the access label and signing out.
#include "main/screens/title_bar.h"

#include <gtest/gtest.h>

#include "main/signed_in_window.h"

namespace dorva {
namespace {

using testing::profile_of;
using TitleBar = testing::SignedInWindow;

TEST_F(TitleBar, ReadsTitleThenAccountAccessAndSignOutAtTheRightEnd) {
  const auto title = ui.find("DORVANTELM");
  const auto launcher = ui.find("launcher");
  const auto account = ui.find("ana \u2014");
  const auto access = ui.find("alpha access");
  const auto sign_out = ui.find("Sign out");
  ASSERT_TRUE(title && launcher && account && access && sign_out);
  EXPECT_EQ(title->color, colors::gold);
  EXPECT_EQ(title->size, 20.0f);
  EXPECT_EQ(launcher->color, colors::grey);
  EXPECT_EQ(launcher->size, 11.0f);
  EXPECT_EQ(account->color, colors::grey);
  EXPECT_EQ(access->color, colors::green);
  EXPECT_TRUE(sign_out->framed);
  EXPECT_LT(title->rect.Max.x, launcher->rect.Min.x);
  EXPECT_LT(launcher->rect.Max.x, account->rect.Min.x);
  EXPECT_LT(account->rect.Max.x, access->rect.Min.x);
  EXPECT_LT(access->rect.Max.x, sign_out->rect.Min.x);
  EXPECT_EQ(sign_out->rect.Max.x, 860.0f - ImGui::GetStyle().WindowPadding.x);
  // One row: every item centred on the same line.
  for (const auto& item : {*launcher, *account, *access, *sign_out})
    EXPECT_NEAR(item.rect.GetCenter().y, title->rect.GetCenter().y, 1.0f) << item.text;
}

TEST_F(TitleBar, AnAccountWithoutAccessSaysSoFromTheNextFrame) {
  ASSERT_TRUE(app->events_tx.send(AppEvent{AppEvent::ProfileLoaded{profile_of("ana", false)}}));
  draw();
  EXPECT_FALSE(ui.find("alpha access"));
  ASSERT_TRUE(ui.find("no game access"));
  EXPECT_EQ(ui.find("no game access")->color, colors::red);
}

TEST_F(TitleBar, ShowsNoAccountWhileTheProfileIsAbsent) {
  app->profile.reset();
  draw();
  EXPECT_TRUE(ui.find("DORVANTELM"));
  EXPECT_FALSE(ui.find("Sign out"));
  EXPECT_FALSE(ui.shows("access"));
}

TEST_F(TitleBar, SignOutForgetsTheSessionAtOnceAndShowsTheSignInScreenNextFrame) {
  secrets->secrets[{"dorvantelm-launcher", "ana"}] = "refresh-1";
  secrets->secrets[{"dorvantelm-launcher", "bo"}] = "refresh-2";
  app->settings.remember = false;  // the entry goes whatever the check box says
  app->account_input = "ana";
  app->password_input = "s3cret";
  app->worlds = {testing::world_of("eu-1", "Aldermoor")};
  app->notice = "kept";

  ASSERT_TRUE(ui.click("Sign out", frame));
  // The frame of the click: neither the account nor its access, and not yet the sign-in screen.
  EXPECT_FALSE(ui.find("ana \u2014"));
  EXPECT_FALSE(ui.shows("access"));
  EXPECT_FALSE(ui.find("SIGN IN"));
  EXPECT_FALSE(app->signed_in);
  EXPECT_FALSE(app->profile);
  EXPECT_EQ(app->password_input, "");
  EXPECT_EQ(app->account_input, "ana");
  EXPECT_EQ(secrets->secrets.size(), 1u);
  EXPECT_FALSE(secrets->secrets.contains({"dorvantelm-launcher", "ana"}));
  // Everything else stays as it was, and nothing is written or sent.
  EXPECT_FALSE(std::filesystem::exists(settings_path()));
  EXPECT_EQ(app->worlds.size(), 1u);
  EXPECT_EQ(app->notice, "kept");
  EXPECT_TRUE(commands().empty());

  draw();
  EXPECT_TRUE(ui.find("SIGN IN"));
  EXPECT_TRUE(ui.shows("ana"));  // the account field keeps the name
  EXPECT_FALSE(ui.find("Sign out"));
}

TEST_F(TitleBar, SignOutCompletesWhenNothingWasStored) {
  ASSERT_TRUE(secrets->secrets.empty());
  ASSERT_TRUE(ui.click("Sign out", frame));
  EXPECT_FALSE(app->signed_in);
  EXPECT_FALSE(app->profile);
}

}  // namespace
}  // namespace dorva
