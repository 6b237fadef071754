// The top panel of the signed-in window: the product title and, at the right end, the account,
// whether it may play, and "Sign out".
#pragma once

namespace dorva {

class LauncherApp;

// "DORVANTELM", "launcher", then from the right "Sign out", "alpha access" or "no game access",
// and the account name with a dash. A click on "Sign out" signs out at once: the rest of this
// frame is drawn without the profile, the sign-in screen from the next frame on.
void title_bar(LauncherApp& app);

}  // namespace dorva
