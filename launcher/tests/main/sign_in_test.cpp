// Sign-in, session restore and the start-up sign-in against the test backend.
#include "main/sign_in.h"

#include <gtest/gtest.h>

#include "main/app_fixture.h"
#include "support/test_backend.h"

namespace dorva {
namespace {

using testing::AppFixture;
using testing::sample_profile;
using testing::ScopedEnv;
using testing::TestBackend;

class SignIn : public ::testing::Test, protected AppFixture {
 protected:
  // Every test has one backend account with password "s3cret" and the sample profile built for
  // "ana".
  SignIn() { backend.add_account("s3cret", sample_profile("ana")); }
  // The client's idle connections close before the backend stops, so it need not wait for them.
  void TearDown() override { app.reset(); }

  LauncherApp& app_with(LauncherSettings settings) {
    return make_app(backend.base_url(), settings);
  }
  LauncherSettings settings_for(std::string account, bool remember = true) {
    LauncherSettings s = default_settings();
    s.account = std::move(account);
    s.remember = remember;
    return s;
  }

  // When no event arrives, the test is marked failed and a SignInFailed with "(none)" is returned,
  // so the callers' variant checks still run without crashing.
  AppEvent::Value wait_event() {
    auto event = next_event();
    EXPECT_TRUE(event) << "no event from the job";
    return event ? std::move(event->value) : AppEvent::Value{AppEvent::SignInFailed{"(none)"}};
  }

  // A refresh token the backend knows, from a sign-in of its own.
  std::string valid_refresh_token() {
    // A separate client signs in on its own, giving a refresh token the backend accepts for
    // restores.
    auto api = ApiClient::create(backend.base_url());
    auto token = api->login("ana", "s3cret");
    EXPECT_TRUE(token) << token.error();
    return token.value_or("");
  }

  TestBackend backend;
};

TEST_F(SignIn, SendsTheTrimmedAccountAndTheUntouchedPassword) {
  backend.add_account(" pw with blanks ", sample_profile("bo"));
  make_app(backend.base_url());
  // The leading U+3000 and the tab are trimmed from the name that is sent, while the padded
  // password goes out as typed. The field itself keeps its text.
  app->account_input = "\u3000 bo\t";
  app->password_input = " pw with blanks ";
  app->sign_in_error = "old";
  sign_in(*app);
  EXPECT_TRUE(app->signing_in);
  EXPECT_EQ(app->sign_in_error, "");
  EXPECT_EQ(app->account_input, "\u3000 bo\t");

  auto event = wait_event();
  auto* signed_in = std::get_if<AppEvent::SignedIn>(&event);
  ASSERT_TRUE(signed_in);
  EXPECT_EQ(signed_in->profile, sample_profile("bo"));
  EXPECT_FALSE(signed_in->refresh_token.empty());
  const auto logins = backend.requests_to("/api/auth/login");
  ASSERT_EQ(logins.size(), 1u);
  // Exactly one login was sent; its body holds the trimmed name and the untouched padded password.
  EXPECT_NE(logins[0].body.find("\"bo\""), std::string::npos) << logins[0].body;
  EXPECT_NE(logins[0].body.find("\" pw with blanks \""), std::string::npos) << logins[0].body;
}

TEST_F(SignIn, AFailedLoginSendsItsText) {
  make_app(backend.base_url());
  app->account_input = "ana";
  app->password_input = "wrong";
  sign_in(*app);
  auto event = wait_event();
  auto* failed = std::get_if<AppEvent::SignInFailed>(&event);
  ASSERT_TRUE(failed);
  EXPECT_FALSE(failed->message.empty());
  // After a refused login, no account request follows.
  EXPECT_TRUE(backend.requests_to("/api/account").empty());
}

TEST_F(SignIn, AnUnreachableServerIsReportedAsSuch) {
  make_app();  // nothing listens
  sign_in(*app);
  auto event = wait_event();
  auto* failed = std::get_if<AppEvent::SignInFailed>(&event);
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->message.starts_with("Cannot reach the server (")) << failed->message;
}

TEST_F(SignIn, RestoreSendsBackTheSameToken) {
  const std::string token = valid_refresh_token();
  // The token is stored under the launcher's service name and the settings account, which is where
  // the start-up restore reads.
  secrets->write("dorvantelm-launcher", "ana", token);
  app_with(settings_for("ana"));
  // With remember on and a token stored, start-up restores by sending one refresh and returns the
  // same token with the profile.
  sign_in_at_start(*app);
  EXPECT_TRUE(app->signing_in);
  auto event = wait_event();
  auto* signed_in = std::get_if<AppEvent::SignedIn>(&event);
  ASSERT_TRUE(signed_in);
  EXPECT_EQ(signed_in->refresh_token, token);
  EXPECT_EQ(signed_in->profile.account, "ana");
  EXPECT_EQ(backend.requests_to("/api/auth/refresh").size(), 1u);
}

TEST_F(SignIn, ARefusedRestoreFailsWithoutText) {
  secrets->write("dorvantelm-launcher", "ana", "not-a-token-the-backend-knows");
  app_with(settings_for("ana"));
  app->sign_in_error = "";
  sign_in_at_start(*app);
  auto event = wait_event();
  auto* failed = std::get_if<AppEvent::SignInFailed>(&event);
  ASSERT_TRUE(failed);
  // A refused restore fails with an empty message. Applying it clears signing_in, leaves the error
  // line empty and keeps the remembered account in the field.
  EXPECT_EQ(failed->message, "");
  app->apply(AppEvent{std::move(event)});
  EXPECT_FALSE(app->signing_in);
  EXPECT_EQ(app->sign_in_error, "");
  EXPECT_EQ(app->account_input, "ana");
}

struct AutologinCase {
  const char* name;
  std::optional<std::string> value;
  bool signs_in;
  std::string account_input, password_input;
};

class Autologin : public SignIn, public ::testing::WithParamInterface<AutologinCase> {};

TEST_P(Autologin, SplitsAtTheFirstSlash) {
  const AutologinCase& c = GetParam();
  secrets->write("dorvantelm-launcher", "remembered", "some-token");
  // The count is taken after the test's own write, so only reads made by the start-up sign-in are
  // compared.
  const int reads_before = secrets->reads;
  ScopedEnv env{{"DORVA_LAUNCHER_AUTOLOGIN", c.value}};
  app_with(settings_for("remembered"));
  sign_in_at_start(*app);
  // The value is split at its first slash: the account is what comes before it, kept with its
  // blanks, and the password is the rest. A value with no slash starts nothing and leaves the
  // remembered account in the field.
  EXPECT_EQ(app->signing_in, c.signs_in);
  EXPECT_EQ(app->account_input, c.account_input);
  EXPECT_EQ(app->password_input, c.password_input);
  // An autologin value skips the secret store entirely, even when it has no slash.
  EXPECT_EQ(secrets->reads, reads_before) << "no session restore";
  if (c.signs_in)
    wait_event();
  EXPECT_TRUE(backend.requests_to("/api/auth/refresh").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Autologin,
    ::testing::Values(AutologinCase{"several_slashes", "ana/pa/ss", true, "ana", "pa/ss"},
                      AutologinCase{"leading_slash", "/pw", true, "", "pw"},
                      AutologinCase{"trailing_slash", "ana/", true, "ana", ""},
                      AutologinCase{"blanks_kept_in_the_field", " ana /pw", true, " ana ", "pw"},
                      AutologinCase{"no_slash_turns_everything_off", "ana", false, "remembered",
                                    ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignIn, AutologinSignsInWithTheTrimmedName) {
  // The field keeps the blanks, but the backend only knows the trimmed name, so this signs in only
  // if the name is trimmed before it is sent.
  ScopedEnv env{{"DORVA_LAUNCHER_AUTOLOGIN", " ana /s3cret"}};
  app_with(settings_for(""));
  sign_in_at_start(*app);
  auto event = wait_event();
  ASSERT_TRUE(std::holds_alternative<AppEvent::SignedIn>(event));
}

TEST_F(SignIn, AutologinThatIsNotUtf8CountsAsUnset) {
  const std::string token = valid_refresh_token();
  secrets->write("dorvantelm-launcher", "ana", token);
  // An autologin value that is not UTF-8 is ignored, so start-up goes on with the stored-token
  // restore.
  ScopedEnv env{{"DORVA_LAUNCHER_AUTOLOGIN", "ana/\xff"}};
  app_with(settings_for("ana"));
  sign_in_at_start(*app);
  EXPECT_EQ(app->password_input, "");
  ASSERT_TRUE(std::holds_alternative<AppEvent::SignedIn>(wait_event()));
  EXPECT_EQ(backend.requests_to("/api/auth/refresh").size(), 1u);
}

struct RestoreCase {
  const char* name;
  std::string account;
  bool remember;
  int reads;  // secret-store reads
};

class NoRestore : public SignIn, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(NoRestore, OpensOnlyTheEntryItShould) {
  const RestoreCase& c = GetParam();
  app_with(settings_for(c.account, c.remember));
  sign_in_at_start(*app);
  // An empty account or remember off makes no read. A blank account is still a name and is read
  // once, as is an account with nothing stored; neither starts a sign-in.
  EXPECT_EQ(secrets->reads, c.reads);
  EXPECT_FALSE(app->signing_in) << "no entry, no restore";
  EXPECT_EQ(app->account_input, c.account);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoRestore,
                         ::testing::Values(RestoreCase{"no_account", "", true, 0},
                                           RestoreCase{"remember_off", "ana", false, 0},
                                           RestoreCase{"blank_account_is_a_name", "  ", true, 1},
                                           RestoreCase{"nothing_stored", "ana", true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignIn, RememberOffLeavesAStoredTokenUnused) {
  secrets->write("dorvantelm-launcher", "ana", valid_refresh_token());
  app_with(settings_for("ana", false));
  sign_in_at_start(*app);
  EXPECT_FALSE(app->signing_in);
  // A stored token is never sent when remember is off.
  EXPECT_TRUE(backend.requests_to("/api/auth/refresh").empty());
}

TEST_F(SignIn, SignedInStartsTheListsJob) {
  // The lambda is called at once to build a single world, ready for the lists job.
  backend.set_worlds({[] {
    WorldInfo w;
    w.id = "eu-1";
    w.name = "Aldermoor";
    return w;
  }()});
  backend.set_news({{"Hello", "World", 1}});
  make_app(backend.base_url());
  app->account_input = "ana";
  app->password_input = "s3cret";
  sign_in(*app);
  // Applying SignedIn starts the lists job, whose three events are awaited in order below.
  app->apply(AppEvent{wait_event()});
  ASSERT_TRUE(app->signed_in);
  // The lists job sends the worlds, the news and the account, in that order.
  EXPECT_TRUE(std::holds_alternative<AppEvent::WorldsLoaded>(wait_event()));
  EXPECT_TRUE(std::holds_alternative<AppEvent::NewsLoaded>(wait_event()));
  EXPECT_TRUE(std::holds_alternative<AppEvent::ProfileLoaded>(wait_event()));
}

}  // namespace
}  // namespace dorva
