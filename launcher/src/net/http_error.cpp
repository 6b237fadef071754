#include <variant>

#include "net/decode.h"
#include "net/http.h"
#include "net/json_value.h"

namespace dorva {

std::string describe_http_error(HttpFailure& failure) {
  if (auto* transport = std::get_if<TransportFailure>(&failure)) {
    return "Cannot reach the server (" + transport->description + ")";
  }
  auto& status = std::get<StatusFailure>(failure);
  if (status.body) {
    // The server's own words when it sent {"error": "..."}; anything else is a bare status.
    if (auto value = decode_answer<JsonValue>(*status.body)) {
      if (const JsonValue* error = value->get("error")) {
        if (auto* text = std::get_if<std::string>(&error->value))
          return *text;
      }
    }
  }
  return "Server error (" + std::to_string(status.status) + ")";
}

}  // namespace dorva
