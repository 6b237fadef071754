/*
 * Turns an answer body into a record, or into the text shown to the player, by reading it as JSON.
 * Other files can decode through it only the types instantiated explicitly below.
 */
#include "net/decode.h"

#include "net/json_record.h"
#include "net/json_value.h"
#include "net/records_json.h"

namespace dorva {

template <class T>
std::expected<T, std::string> decode_answer(ByteSource& body) {
  auto value = read_json<T>(body);
  if (value)
    return std::move(*value);
  const JsonError& error = value.error();
  // A time-out keeps its message alone; every other fault gets the reading prefix.
  if (error.timed_out)
    return std::unexpected(error.message);
  return std::unexpected("Failed to read JSON: " + error.to_string());
}

template std::expected<Profile, std::string> decode_answer<Profile>(ByteSource&);
template std::expected<Ticket, std::string> decode_answer<Ticket>(ByteSource&);
template std::expected<N, std::string> decode_answer<N>(ByteSource&);
template std::expected<W, std::string> decode_answer<W>(ByteSource&);
template std::expected<Manifest, std::string> decode_answer<Manifest>(ByteSource&);
template std::expected<JsonValue, std::string> decode_answer<JsonValue>(ByteSource&);

}  // namespace dorva
