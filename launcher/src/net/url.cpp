/*
 * Percent-encodes everything after a URL's host. path_start finds where the host ends, the part
 * before it is copied unchanged, and each later byte flagged by needs_escape becomes '%' and two
 * uppercase hex digits.
 */
#include "net/url.h"

namespace dorva {
namespace {

bool needs_escape(unsigned char c) {
  switch (c) {
    case ' ':
    case '"':
    case '<':
    case '>':
    case '`':
    case '{':
    case '}':
      return true;
    default:
      return c < 0x20 || c >= 0x7F;
  }
}

// Where the path begins: after "scheme://host:port", or at the start of a text without a scheme.
std::size_t path_start(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || url.substr(0, scheme_end).find('/') != url.npos)
    return 0;
  const std::size_t host_end = url.find_first_of("/?#", scheme_end + 3);
  return host_end == std::string_view::npos ? url.size() : host_end;
}

}  // namespace

std::string escape_url(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::size_t start = path_start(url);
  std::string escaped(url.substr(0, start));
  escaped.reserve(url.size());
  for (const char c : url.substr(start)) {
    const auto byte = static_cast<unsigned char>(c);
    if (needs_escape(byte)) {
      escaped += '%';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0x0F];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace dorva
