// The screen shown while nobody is signed in.
#pragma once

namespace dorva {

class LauncherApp;

// The title, the ACCOUNT and PASSWORD fields, "Remember me", SIGN IN, the error line of the last
// failed sign-in and the account page link. Starts a sign-in on a click or on Enter in the
// password field, unless one is running.
void sign_in_screen(LauncherApp& app);

}  // namespace dorva
