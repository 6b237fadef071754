// Decoding the body of a successful answer into its record or an untyped value.
#pragma once

#include <expected>
#include <string>

#include "net/byte_source.h"

namespace dorva {

// Reads `body` to its end as one JSON text of the form `T`: Profile, Ticket, N, W, Manifest or
// JsonValue. The error is "Failed to read JSON: {message} at line L column C", or the read
// failure's description (after the same prefix unless the read timed out).
template <class T>
std::expected<T, std::string> decode_answer(ByteSource& body);

}  // namespace dorva
