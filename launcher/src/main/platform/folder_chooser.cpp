// The folder chooser: the desktop portal's FileChooser over a private D-Bus connection, answered
// by its Response signal on the request object; zenity when no portal answers the call.
#include "main/platform/folder_chooser.h"

#include <gio/gio.h>

#include <string>
#include <utility>

namespace dorva {
namespace {

constexpr const char* kTitle = "Choose install folder";
constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

struct ObjectUnref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
struct VariantUnref {
  void operator()(GVariant* p) const { g_variant_unref(p); }
};
using Connection = std::unique_ptr<GDBusConnection, ObjectUnref>;
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// A main context of this call's own, the thread's default while the call lasts, so the
// connection's signals are dispatched here and only while this call waits for them.
class CallContext {
 public:
  CallContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  ~CallContext() {
    // Drop what closing the connection left queued before the context goes.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  CallContext(const CallContext&) = delete;
  CallContext& operator=(const CallContext&) = delete;
  void wait_once() { g_main_context_iteration(context_, TRUE); }

 private:
  GMainContext* context_;
};

// What the portal said: a folder, or none for a cancel. No answer at all is a missing portal.
using PortalAnswer = std::optional<std::filesystem::path>;

struct Wait {
  bool done = false;
  PortalAnswer chosen;
};

void on_response(GDBusConnection*, const char*, const char*, const char*, const char*,
                 GVariant* parameters, gpointer data) {
  auto& wait = *static_cast<Wait*>(data);
  wait.done = true;
  guint32 response = 2;
  GVariant* results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &response, &results);
  Variant owned(results);
  const char** uris = nullptr;
  if (response != 0 || !g_variant_lookup(results, "uris", "^a&s", &uris))
    return;
  if (uris[0]) {
    GFile* file = g_file_new_for_uri(uris[0]);
    if (char* path = g_file_get_path(file)) {
      wait.chosen = std::filesystem::path(path);
      g_free(path);
    }
    g_object_unref(file);
  }
  g_free(uris);
}

// The portal went away without answering: nothing was chosen.
void on_owner_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                      GVariant* parameters, gpointer data) {
  const char* new_owner = "";
  g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &new_owner);
  if (*new_owner == '\0')
    static_cast<Wait*>(data)->done = true;
}

void on_closed(GDBusConnection*, gboolean, GError*, gpointer data) {
  static_cast<Wait*>(data)->done = true;
}

// The object path the portal gives the request: the caller's unique name without its ":" and
// with "." as "_", then the caller's token.
std::string request_path(GDBusConnection* connection, const std::string& token) {
  std::string sender = g_dbus_connection_get_unique_name(connection) + 1;
  for (char& c : sender) {
    if (c == '.')
      c = '_';
  }
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

// None when no portal takes the call; otherwise the portal's answer.
std::optional<PortalAnswer> ask_portal() {
  CallContext context;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, /*error=*/nullptr);
  if (!address)
    return std::nullopt;
  // A connection of our own: its signals reach this call's context and nothing else's.
  Connection connection(g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr));
  g_free(address);
  if (!connection)
    return std::nullopt;
  g_dbus_connection_set_exit_on_close(connection.get(), FALSE);

  Wait wait;
  const std::string token = "dorvantelm" + std::to_string(g_random_int());
  std::string path = request_path(connection.get(), token);
  // Subscribed before the call, so an answer that comes at once is not missed.
  auto subscribe_response = [&](const std::string& on) {
    return g_dbus_connection_signal_subscribe(
        connection.get(), kPortalName, "org.freedesktop.portal.Request", "Response", on.c_str(),
        nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_response, &wait, nullptr);
  };
  guint response_id = subscribe_response(path);
  const guint owner_id = g_dbus_connection_signal_subscribe(
      connection.get(), "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
      "/org/freedesktop/DBus", kPortalName, G_DBUS_SIGNAL_FLAGS_NONE, on_owner_changed, &wait,
      nullptr);
  const gulong closed_id =
      g_signal_connect(connection.get(), "closed", G_CALLBACK(on_closed), &wait);

  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "directory", g_variant_new_boolean(TRUE));
  GError* error = nullptr;
  Variant reply(g_dbus_connection_call_sync(
      connection.get(), kPortalName, kPortalPath, "org.freedesktop.portal.FileChooser", "OpenFile",
      g_variant_new("(ssa{sv})", "", kTitle, &options), G_VARIANT_TYPE("(o)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error));

  std::optional<PortalAnswer> answer;
  if (reply) {
    const char* handle = nullptr;
    g_variant_get(reply.get(), "(&o)", &handle);
    // Portals older than the handle token choose the request path themselves.
    if (path != handle) {
      g_dbus_connection_signal_unsubscribe(connection.get(), response_id);
      path = handle;
      response_id = subscribe_response(path);
    }
    while (!wait.done)
      context.wait_once();
    answer = std::move(wait.chosen);
  } else {
    g_error_free(error);
  }

  g_signal_handler_disconnect(connection.get(), closed_id);
  g_dbus_connection_signal_unsubscribe(connection.get(), owner_id);
  g_dbus_connection_signal_unsubscribe(connection.get(), response_id);
  g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
  return answer;
}

// zenity prints the chosen folder and a line break, and ends with status 0; anything else is a
// cancel or a failure.
std::optional<std::filesystem::path> ask_zenity() {
  const std::string title = std::string("--title=") + kTitle;
  const char* argv[] = {"zenity", "--file-selection", "--directory", title.c_str(), nullptr};
  gchar* out = nullptr;
  gint status = 0;
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
                    nullptr, nullptr, &out, nullptr, &status, nullptr)) {
    return std::nullopt;
  }
  std::string text = out ? out : "";
  g_free(out);
  if (!g_spawn_check_wait_status(status, nullptr))
    return std::nullopt;
  if (!text.empty() && text.back() == '\n')
    text.pop_back();
  if (text.empty())
    return std::nullopt;
  return std::filesystem::path(std::move(text));
}

class DesktopFolderChooser final : public FolderChooser {
 public:
  std::optional<std::filesystem::path> choose_folder() override {
    if (auto answer = ask_portal())
      return std::move(*answer);
    return ask_zenity();
  }
};

}  // namespace

std::unique_ptr<FolderChooser> make_desktop_folder_chooser() {
  return std::make_unique<DesktopFolderChooser>();
}

}  // namespace dorva
