/*
 * Hands a web address to the desktop's default handler for its scheme through GIO, with no launch
 * context; an error is freed and only the false result kept.
 */
#include "main/platform/url_opener.h"

#include <gio/gio.h>

namespace dorva {
namespace {

class GioUrlOpener final : public UrlOpener {
 public:
  bool open(const std::string& url) override {
    GError* error = nullptr;
    const gboolean opened = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
    if (error)
      g_error_free(error);
    return opened;
  }
};

}  // namespace

std::unique_ptr<UrlOpener> make_desktop_url_opener() {
  return std::make_unique<GioUrlOpener>();
}

}  // namespace dorva
