// Opening a web address in the desktop's web browser.
#pragma once

#include <memory>
#include <string>

namespace dorva {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // False when the desktop could not open it.
  virtual bool open(const std::string& url) = 0;
};

// The desktop's default handler for the address's scheme, through GIO.
std::unique_ptr<UrlOpener> make_desktop_url_opener();

}  // namespace dorva
