// The HTTP layer: one request in, the status and a streamed body out.
//
// `HttpAgent::send` returns once the answer's status and headers are in; the body is then pulled
// from the answer's `ByteSource` as the caller reads it, and the transfer waits while the caller
// does not read. Dropping the body before its end aborts the transfer.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "net/byte_source.h"

namespace dorva {

namespace detail {
struct HttpAgentCore;
}

struct HttpRequest {
  std::string method = "GET";  // "GET" or "POST"
  // Sent as an ordinary URL parser reads it: a space, a quote, a brace or a non-ASCII byte after
  // the host goes out percent-encoded (`escape_url`).
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // sent for POST
};

// An answer with a status below 400.
struct HttpAnswer {
  std::uint16_t status = 0;
  std::unique_ptr<ByteSource> body;
};

// No status came back; the description reads "{url}: {cause}".
struct TransportFailure {
  std::string description;
};

// An answer with a status of 400 or more; its body is still unread.
struct StatusFailure {
  std::uint16_t status = 0;
  std::unique_ptr<ByteSource> body;
};

using HttpFailure = std::variant<TransportFailure, StatusFailure>;

struct AgentOptions {
  // A PEM file of certificates to trust besides the system's roots; only tests set it.
  std::string extra_ca_file;
  // The longest wait for the next byte of an answer once the connection is open.
  std::chrono::milliseconds read_timeout{30000};
};

// Sends requests with the launcher's connection settings and keeps idle connections for reuse
// (up to 8 per host, 100 in all). Thread-safe: one agent serves every thread.
class HttpAgent {
 public:
  explicit HttpAgent(AgentOptions options = {});
  ~HttpAgent();
  HttpAgent(const HttpAgent&) = delete;
  HttpAgent& operator=(const HttpAgent&) = delete;

  // Sends `request` and waits until the answer's status and headers are in. Redirects are
  // followed (up to 5) without the "Authorization" header.
  std::expected<HttpAnswer, HttpFailure> send(const HttpRequest& request);

 private:
  std::shared_ptr<detail::HttpAgentCore> core_;
};

// The text a player sees for a failed request: "Cannot reach the server ({})", the answer's
// "error" string, or "Server error ({})". Reads the body of a status failure.
std::string describe_http_error(HttpFailure& failure);

}  // namespace dorva
