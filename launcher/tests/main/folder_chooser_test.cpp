// The folder chooser against what answers it on a real session bus: a stand-in portal that this
// test puts on a bus of its own, the real zenity under a private X server driven by xdotool, and
// neither.
#include "main/platform/folder_chooser.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "main/scoped_env.h"
#include "support/temp_dir.h"

namespace dorva {
namespace {

using dorva::testing::ScopedEnv;
using dorva::testing::TempDir;
using dorva::testing::write_file;

constexpr const char* kFileChooserXml = R"(
<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="OpenFile">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="s" name="title" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
  </interface>
</node>)";

// The portal's FileChooser on the session bus, on a thread of its own. It answers each request
// with the configured response, or, with `vanish`, leaves the bus without answering.
class StandInPortal {
 public:
  struct Request {
    std::string parent;
    std::string title;
    std::map<std::string, std::string> options;  // printed values
  };

  StandInPortal(guint32 response, std::vector<std::string> uris, bool vanish = false)
      : response_(response), uris_(std::move(uris)), vanish_(vanish) {
    std::promise<void> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, &ready] { run(ready); });
    started.wait();
  }
  ~StandInPortal() {
    g_main_loop_quit(loop_);
    thread_.join();
  }

  std::vector<Request> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void run(std::promise<void>& ready) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    connection_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kFileChooserXml, nullptr);
    static const GDBusInterfaceVTable vtable = {&StandInPortal::on_call, nullptr, nullptr, {}};
    g_dbus_connection_register_object(connection_, "/org/freedesktop/portal/desktop",
                                      node->interfaces[0], &vtable, this, nullptr, nullptr);
    GVariant* owned = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 0u), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (owned)
      g_variant_unref(owned);
    ready.set_value();
    g_main_loop_run(loop_);
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
    g_dbus_node_info_unref(node);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  static void on_call(GDBusConnection* connection, const char* sender, const char*, const char*,
                      const char*, GVariant* parameters, GDBusMethodInvocation* invocation,
                      gpointer data) {
    auto& self = *static_cast<StandInPortal*>(data);
    Request request;
    const char *parent = nullptr, *title = nullptr;
    GVariantIter* options = nullptr;
    g_variant_get(parameters, "(&s&sa{sv})", &parent, &title, &options);
    request.parent = parent;
    request.title = title;
    const char* key = nullptr;
    GVariant* value = nullptr;
    while (g_variant_iter_next(options, "{&sv}", &key, &value)) {
      gchar* printed = g_variant_print(value, FALSE);
      request.options[key] = printed;
      g_free(printed);
      g_variant_unref(value);
    }
    g_variant_iter_free(options);
    {
      std::lock_guard lock(self.mutex_);
      self.requests_.push_back(request);
    }

    std::string token = request.options["handle_token"];
    token = token.substr(1, token.size() - 2);  // printed with its quotes
    std::string path = std::string("/org/freedesktop/portal/desktop/request/") + (sender + 1);
    for (auto& c : path) {
      if (c == '.')
        c = '_';
    }
    path += "/" + token;
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));

    if (self.vanish_) {
      GVariant* released = g_dbus_connection_call_sync(
          connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "ReleaseName", g_variant_new("(s)", "org.freedesktop.portal.Desktop"), nullptr,
          G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      if (released)
        g_variant_unref(released);
      return;
    }
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    if (!self.uris_.empty()) {
      GVariantBuilder uris;
      g_variant_builder_init(&uris, G_VARIANT_TYPE_STRING_ARRAY);
      for (const auto& uri : self.uris_)
        g_variant_builder_add(&uris, "s", uri.c_str());
      g_variant_builder_add(&results, "{sv}", "uris", g_variant_builder_end(&uris));
    }
    g_dbus_connection_emit_signal(connection, sender, path.c_str(),
                                  "org.freedesktop.portal.Request", "Response",
                                  g_variant_new("(ua{sv})", self.response_, &results), nullptr);
  }

  guint32 response_;
  std::vector<std::string> uris_;
  bool vanish_;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Request> requests_;
};

// Without a portal the chooser falls back to zenity; these tests keep it off the search path.
class FolderChooserTest : public ::testing::Test {
 protected:
  TempDir dir_;
  ScopedEnv env_{{"PATH", (dir_ / "empty").string()}};
};

struct PortalCase {
  const char* name;
  guint32 response;
  std::vector<std::string> uris;
  std::optional<std::filesystem::path> chosen;
};

TEST_F(FolderChooserTest, PortalAnswers) {
  const PortalCase cases[] = {
      {"chosen", 0, {"file:///srv/games/Dorvantelm"}, "/srv/games/Dorvantelm"},
      {"escaped", 0, {"file:///home/ana/My%20Games"}, "/home/ana/My Games"},
      {"cancelled", 1, {}, std::nullopt},
      {"ended otherwise", 2, {"file:///srv/games"}, std::nullopt},
      {"no uris", 0, {}, std::nullopt},
      {"not a local folder", 0, {"https://example.org/games"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StandInPortal portal(c.response, c.uris);
    EXPECT_EQ(make_desktop_folder_chooser()->choose_folder(), c.chosen);
  }
}

TEST_F(FolderChooserTest, AsksThePortalForAFolderWithTheTitleOnly) {
  StandInPortal portal(1, {});
  make_desktop_folder_chooser()->choose_folder();
  const auto requests = portal.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].parent, "");
  EXPECT_EQ(requests[0].title, "Choose install folder");
  EXPECT_EQ(requests[0].options.at("directory"), "true");
  EXPECT_TRUE(requests[0].options.contains("handle_token"));
  EXPECT_FALSE(requests[0].options.contains("current_folder"));
  EXPECT_FALSE(requests[0].options.contains("multiple"));
}

TEST_F(FolderChooserTest, APortalThatLeavesWithoutAnswerChoosesNothing) {
  StandInPortal portal(0, {"file:///srv/games"}, /*vanish=*/true);
  EXPECT_EQ(make_desktop_folder_chooser()->choose_folder(), std::nullopt);
}

TEST_F(FolderChooserTest, NeitherPortalNorZenityChoosesNothing) {
  EXPECT_EQ(make_desktop_folder_chooser()->choose_folder(), std::nullopt);
}

TEST(FolderChooserSessionless, NoSessionBusAndNoZenityChoosesNothing) {
  TempDir dir;
  ScopedEnv env{{"PATH", (dir / "empty").string()},
                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string()}};
  EXPECT_EQ(make_desktop_folder_chooser()->choose_folder(), std::nullopt);
}

// The real zenity, with no portal on the bus. Its file chooser is told to open in the current
// folder (not the recent files), the way a desktop may be set up, so that typing a location and
// pressing Return twice picks that folder.
class ZenityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v zenity >/dev/null && command -v xdotool >/dev/null") != 0 ||
        !std::getenv("DISPLAY")) {
      GTEST_SKIP() << "needs zenity, xdotool and an X server";
    }
    write_file(dir_ / "config" / "glib-2.0" / "settings" / "keyfile",
               "[org/gtk/settings/file-chooser]\nstartup-mode='cwd'\n");
    env_.set("GSETTINGS_BACKEND", "keyfile");
    env_.set("XDG_CONFIG_HOME", (dir_ / "config").string());
    std::filesystem::create_directories(target_);
  }

  // Runs the chooser while xdotool plays `keys` into zenity's window, once it is shown (polled,
  // for at most 30 s, which only bounds a hang).
  std::optional<std::filesystem::path> choose_with(const std::string& keys) {
    std::thread player([keys] {
      const std::string script =
          "for i in $(seq 600); do w=$(xdotool search --onlyvisible --name "
          "'Choose install folder' 2>/dev/null | head -n 1); [ -n \"$w\" ] && break; "
          "sleep 0.05; done; xdotool windowfocus --sync \"$w\"; " +
          keys;
      std::system(script.c_str());
    });
    auto chosen = make_desktop_folder_chooser()->choose_folder();
    player.join();
    return chosen;
  }

  TempDir dir_;
  ScopedEnv env_;
  std::filesystem::path target_ = dir_ / "Game Folder";
};

// A busy machine may take a while over each key, so `key` is pressed, a second apart, until the
// window has gone.
std::string until_closed(const std::string& key) {
  return "for i in $(seq 30); do xdotool search --name 'Choose install folder' >/dev/null 2>&1 "
         "|| break; xdotool key " +
         key + "; sleep 1; done";
}

TEST_F(ZenityTest, TheFolderTypedAndConfirmedIsChosen) {
  // The first Return opens the typed folder, the next one picks it.
  // The window takes the keys in the order they were pressed, however slow it is.
  const auto chosen = choose_with("xdotool key ctrl+l; xdotool type --delay 20 '" +
                                  target_.string() + "/'; " + until_closed("Return"));
  EXPECT_EQ(chosen, target_);
}

TEST_F(ZenityTest, ACancelChoosesNothing) {
  EXPECT_EQ(choose_with(until_closed("Escape")), std::nullopt);
}

}  // namespace
}  // namespace dorva
