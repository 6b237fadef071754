// Signing in: with the typed account and password, from DORVA_LAUNCHER_AUTOLOGIN at start, or by
// restoring a remembered session from the secret store; and signing out.
#pragma once

#include <memory>
#include <string>

#include "common/channel.h"
#include "main/events.h"

namespace dorva {

class ApiClient;
class LauncherApp;

// Starts a sign-in with `account_input` (trimmed) and `password_input` (as typed). Keeping a
// second one from starting while `signing_in` is set is the caller's part.
void sign_in(LauncherApp& app);

// Login, then the account; sends `SignedIn` with the login's refresh token or `SignInFailed`.
void sign_in_job(std::string account, std::string password, std::shared_ptr<ApiClient> api,
                 Sender<AppEvent> events);

// Token refresh, then the account; sends `SignedIn` with the same token, or `SignInFailed`
// (with no text when the refresh is refused).
void restore_session_job(std::string refresh_token, std::shared_ptr<ApiClient> api,
                         Sender<AppEvent> events);

// Forgets the remembered session of the profile's account in the secret store (whatever
// `remember` says; a store that fails is ignored), the profile and the typed password, and leaves
// the signed-in screens. Everything else stays: the settings and their file, the account field,
// the lists, the patcher and the jobs still running.
void sign_out(LauncherApp& app);

// At start: DORVA_LAUNCHER_AUTOLOGIN ("account/password") signs in; set without a "/" it turns
// off both the sign-in and the restore. Unset, a remembered session is restored.
void sign_in_at_start(LauncherApp& app);

}  // namespace dorva
