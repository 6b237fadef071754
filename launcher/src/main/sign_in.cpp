/*
 * Starts sign-ins and runs them as background jobs that report back as AppEvents on the app's
 * event channel. sign_in and sign_in_at_start run on the caller's thread, set `signing_in` and
 * spawn sign_in_job or restore_session_job. Each job calls the shared ApiClient twice, first to
 * obtain an access token and then to fetch the profile. Every path through a job sends one
 * SignedIn or one SignInFailed event.
 */
#include "main/sign_in.h"

#include "common/text.h"
#include "main/app.h"
#include "main/environment.h"
#include "main/jobs.h"
#include "main/platform/secret_store.h"
#include "net/api_client.h"

namespace dorva {

void sign_in(LauncherApp& app) {
  app.signing_in = true;
  app.sign_in_error.clear();
  // Trimming needs well-formed text; anything else is sent as it stands.
  std::string account = is_valid_utf8(app.account_input)
                            ? std::string(trim_unicode_whitespace(app.account_input))
                            : app.account_input;
  // The job gets its own copies of account and password, so the input fields may change while it
  // runs.
  spawn_job(sign_in_job, std::move(account), app.password_input, app.api, app.events_tx);
}

void sign_in_job(std::string account, std::string password, std::shared_ptr<ApiClient> api,
                 Sender<AppEvent> events) {
  auto refresh_token = api->login(account, password);
  if (!refresh_token) {
    events.send(AppEvent{AppEvent::SignInFailed{std::move(refresh_token.error())}});
    return;
  }
  // The profile request relies on the access token that login has just stored inside the shared
  // client.
  auto profile = api->account();
  if (!profile) {
    events.send(AppEvent{AppEvent::SignInFailed{std::move(profile.error())}});
    return;
  }
  events.send(AppEvent{AppEvent::SignedIn{std::move(*profile), std::move(*refresh_token)}});
}

void restore_session_job(std::string refresh_token, std::shared_ptr<ApiClient> api,
                         Sender<AppEvent> events) {
  if (!api->refresh(refresh_token)) {
    events.send(AppEvent{AppEvent::SignInFailed{}});
    return;
  }
  auto profile = api->account();
  if (!profile) {
    events.send(AppEvent{AppEvent::SignInFailed{std::move(profile.error())}});
    return;
  }
  // The same refresh token is passed on, since refresh returns no new one.
  events.send(AppEvent{AppEvent::SignedIn{std::move(*profile), std::move(refresh_token)}});
}

void sign_out(LauncherApp& app) {
  if (app.profile)
    app.secrets->remove(kSecretServiceName, app.profile->account);
  app.profile.reset();
  app.password_input.clear();
  app.signed_in = false;
}

void sign_in_at_start(LauncherApp& app) {
  if (auto autologin = env_text("DORVA_LAUNCHER_AUTOLOGIN")) {
    // Only the first "/" splits the value, so a password may contain "/": "ann/a/b" gives account
    // "ann" and password "a/b".
    const auto slash = autologin->find('/');
    if (slash == std::string::npos)
      return;
    app.account_input = autologin->substr(0, slash);
    app.password_input = autologin->substr(slash + 1);
    sign_in(app);
    return;
  }
  // A restore needs remember on and a saved account name; a missing token in the store ends it
  // without an event.
  if (!app.settings.remember || app.settings.account.empty())
    return;
  auto token = app.secrets->read(kSecretServiceName, app.settings.account);
  if (!token)
    return;
  app.signing_in = true;
  spawn_job(restore_session_job, std::move(*token), app.api, app.events_tx);
}

}  // namespace dorva
