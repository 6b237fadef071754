// The URL text the HTTP agent sends, read as an ordinary URL parser (a browser's) reads it.
#pragma once

#include <string>
#include <string_view>

namespace dorva {

// `url` with the bytes that may not stand after its host percent-encoded ("%20", "%C3%A9"): the
// control characters, space, '"', '<', '>', '`', '{', '}' and every non-ASCII byte, so a file
// named "Sound Effects/é.ogg" goes out as "Sound%20Effects/%C3%A9.ogg". Everything else stays as
// written, '%' included, and so do the scheme and host. A text without "scheme://" is all path.
std::string escape_url(std::string_view url);

}  // namespace dorva
