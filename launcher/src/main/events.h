// What the background jobs send back to the user-interface thread, over one channel.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "net/records.h"

namespace dorva {

struct AppEvent {
  // A sign-in or session restore succeeded; the token goes to the secret store, nowhere else.
  struct SignedIn {
    Profile profile;
    std::string refresh_token;
  };
  // Empty `message` after a refused session restore: nothing to show.
  struct SignInFailed {
    std::string message;
  };
  struct ProfileLoaded {
    Profile profile;
  };
  struct WorldsLoaded {
    std::vector<WorldInfo> worlds;
  };
  struct NewsLoaded {
    std::vector<NewsPost> news;
  };
  struct TicketGranted {
    std::string host;
    std::string ticket;
    std::string world_id;
    std::uint16_t port = 0;
  };
  struct TicketFailed {
    std::string message;
  };
  struct LauncherUpdateAvailable {
    std::string version;
    std::string sha256;
  };
  struct SelfUpdateFailed {
    std::string message;
  };

  using Value =
      std::variant<SignedIn, SignInFailed, ProfileLoaded, WorldsLoaded, NewsLoaded, TicketGranted,
                   TicketFailed, LauncherUpdateAvailable, SelfUpdateFailed>;
  Value value;
};

}  // namespace dorva
