/*
 * Builds HTTP requests for each backend endpoint, sends them through the owned HttpAgent and
 * decodes the answers into records or into text for the player. get and post compose requests from
 * the normalised base address; exchange sends them and hands the body to decode_answer. login and
 * refresh store the access token from their answers, and authorize attaches it to the account and
 * ticket requests, so those two need a successful login or refresh first. Separate mutexes guard
 * the base address and the token, so jobs on several threads can share one client.
 */
#include "net/api_client.h"

#include <utility>

#include "common/text.h"
#include "net/decode.h"
#include "net/json_value.h"

namespace dorva {

namespace {

std::string normalize_base(std::string_view base) {
  // Text that is not valid UTF-8 is not trimmed but still loses its trailing slashes.
  if (is_valid_utf8(base))
    base = trim_unicode_whitespace(base);
  base = without_trailing_slashes(base);
  if (base.empty())
    return {};
  if (base.starts_with("http://") || base.starts_with("https://"))
    return std::string(base);
  return "https://" + std::string(base);
}

JsonValue text(std::string_view value) {
  return JsonValue{std::string(value)};
}

const std::string* string_at(const JsonValue& value, std::string_view key) {
  const JsonValue* found = value.get(key);
  // A key whose value is not a string counts as absent.
  return found ? std::get_if<std::string>(&found->value) : nullptr;
}

}  // namespace

std::shared_ptr<ApiClient> ApiClient::create(std::string base, AgentOptions options) {
  return std::shared_ptr<ApiClient>(new ApiClient(std::move(base), std::move(options)));
}

ApiClient::ApiClient(std::string base, AgentOptions options)
    : agent_(std::move(options)), base_url_(normalize_base(base)) {}

std::string ApiClient::url(std::string_view path) const {
  std::lock_guard lock(base_mutex_);
  return std::string(without_trailing_slashes(base_url_)) + std::string(path);
}

void ApiClient::authorize(HttpRequest& request) const {
  std::lock_guard lock(token_mutex_);
  if (token_)
    request.headers.emplace_back("Authorization", "Bearer " + *token_);
}

HttpRequest ApiClient::get(std::string_view path) const {
  HttpRequest request;
  request.url = url(path);
  return request;
}

HttpRequest ApiClient::post(std::string_view path, const JsonValue& body) const {
  HttpRequest request;
  request.method = "POST";
  request.url = url(path);
  request.headers.emplace_back("Content-Type", "application/json");
  request.body = to_compact_json(body);
  return request;
}

template <class T>
std::expected<T, std::string> ApiClient::exchange(const HttpRequest& request) {
  // A send failure becomes its description; otherwise the answer body is decoded as T.
  auto sent = agent_.send(request);
  if (!sent)
    return std::unexpected(describe_http_error(sent.error()));
  return decode_answer<T>(*sent->body);
}

void ApiClient::keep_access_token(const JsonValue& answer) {
  const std::string* access = string_at(answer, "access_token");
  std::lock_guard lock(token_mutex_);
  if (access) {
    // An answer without a string access token clears the one held, so later calls go out without
    // authorization.
    token_ = *access;
  } else {
    token_.reset();
  }
}

std::expected<std::string, std::string> ApiClient::login(std::string_view account,
                                                         std::string_view password) {
  const JsonValue body{JsonValue::Object{
      {"account", text(account)}, {"password", text(password)}, {"source", text("launcher")}}};
  auto answer = exchange<JsonValue>(post("/api/auth/login", body));
  if (!answer)
    return std::unexpected(std::move(answer.error()));
  keep_access_token(*answer);
  // The access token is already kept when the refresh token is missing and the login is reported
  // as malformed.
  if (const std::string* refresh_token = string_at(*answer, "refresh_token")) {
    return *refresh_token;
  }
  return std::unexpected("Malformed login response.");
}

std::expected<void, std::string> ApiClient::refresh(std::string_view refresh_token) {
  const JsonValue body{JsonValue::Object{{"refresh_token", text(refresh_token)}}};
  auto answer = exchange<JsonValue>(post("/api/auth/refresh", body));
  if (!answer)
    return std::unexpected(std::move(answer.error()));
  keep_access_token(*answer);
  return {};
}

std::expected<Profile, std::string> ApiClient::account() {
  HttpRequest request = get("/api/account");
  authorize(request);
  return exchange<Profile>(request);
}

std::expected<std::vector<NewsPost>, std::string> ApiClient::news() {
  // Only the answer's list of posts is returned to the caller.
  auto answer = exchange<N>(get("/api/news?kind=news&limit=10"));
  if (!answer)
    return std::unexpected(std::move(answer.error()));
  return std::move(answer->posts);
}

std::expected<std::vector<WorldInfo>, std::string> ApiClient::worlds() {
  auto answer = exchange<W>(get("/api/worlds"));
  if (!answer)
    return std::unexpected(std::move(answer.error()));
  return std::move(answer->worlds);
}

std::expected<Ticket, std::string> ApiClient::ticket(std::string_view world_id) {
  HttpRequest request =
      post("/api/game/ticket", JsonValue{JsonValue::Object{{"world_id", text(world_id)}}});
  authorize(request);
  return exchange<Ticket>(request);
}

std::expected<Manifest, std::string> ApiClient::manifest() {
  // No token is attached to this request.
  return exchange<Manifest>(get("/api/client/manifest?platform=linux"));
}

}  // namespace dorva
