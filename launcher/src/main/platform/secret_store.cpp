/*
 * Stores, reads and removes one password per service and user name in the Secret Service through
 * libsecret's synchronous calls, which block until the service answers. Every call keys its entry
 * by the same two string attributes of one schema, so a write followed by a read with the same
 * pair finds the same item. Errors from the service are freed and come back only as an empty
 * result or false.
 */
#include "main/platform/secret_store.h"

#include <libsecret/secret.h>

#include <string>

namespace dorva {
namespace {

// A function-local static, so every call passes the same address and the schema outlives each
// call; the attribute with a null name ends the list.
const SecretSchema* launcher_schema() {
  static const SecretSchema schema = {"org.dorvantelm.Launcher",
                                      SECRET_SCHEMA_NONE,
                                      {
                                          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      },
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

class LibsecretStore final : public SecretStore {
 public:
  std::optional<std::string> read(std::string_view service, std::string_view user) override {
    // The attribute values go to C varargs as null-terminated strings, which a string_view does
    // not promise, hence the copies.
    const std::string s(service), u(user);
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(launcher_schema(), nullptr, &error, "service",
                                                s.c_str(), "username", u.c_str(), nullptr);
    // The error is freed and dropped: a failed lookup and a missing entry both end as none.
    if (error)
      g_error_free(error);
    if (!secret)
      return std::nullopt;
    std::string result(secret);
    // The returned password is freed with libsecret's own call, after it was copied.
    secret_password_free(secret);
    return result;
  }

  bool write(std::string_view service, std::string_view user, std::string_view secret) override {
    const std::string s(service), u(user), value(secret);
    // The label shown for the item in the desktop's keyring, e.g. service "game" and user "ann"
    // give "game (ann)".
    const std::string label = s + " (" + u + ")";
    GError* error = nullptr;
    // Stored in the default collection; an item with the same service and username attributes is
    // replaced, not duplicated.
    const gboolean stored = secret_password_store_sync(
        launcher_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr, &error,
        "service", s.c_str(), "username", u.c_str(), nullptr);
    if (error)
      g_error_free(error);
    return stored;
  }

  bool remove(std::string_view service, std::string_view user) override {
    const std::string s(service), u(user);
    GError* error = nullptr;
    // Clears every item matching both attributes; false both when none matched and when the call
    // failed.
    const gboolean removed = secret_password_clear_sync(
        launcher_schema(), nullptr, &error, "service", s.c_str(), "username", u.c_str(), nullptr);
    if (error)
      g_error_free(error);
    return removed;
  }
};

}  // namespace

std::unique_ptr<SecretStore> make_desktop_secret_store() {
  return std::make_unique<LibsecretStore>();
}

}  // namespace dorva
