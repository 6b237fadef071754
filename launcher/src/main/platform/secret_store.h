// The desktop's secret store (the freedesktop Secret Service), one secret per service and user
// name.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dorva {

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // The stored secret; none when there is no store, no entry, or the store refuses.
  virtual std::optional<std::string> read(std::string_view service, std::string_view user) = 0;
  // False when the secret could not be stored.
  virtual bool write(std::string_view service, std::string_view user, std::string_view secret) = 0;
  // False when nothing was removed.
  virtual bool remove(std::string_view service, std::string_view user) = 0;
};

// The session's Secret Service over D-Bus. Calls block until the service answers.
std::unique_ptr<SecretStore> make_desktop_secret_store();

}  // namespace dorva
