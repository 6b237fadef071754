// The launcher's one door to the backend: base address, access token and the endpoints.
//
// One client per process, shared by every thread. The access token is kept inside: `login` and
// `refresh` set it, `account` and `ticket` send it as the bearer. Every endpoint returns its
// record or the text to show the player.
#pragma once

#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/http.h"
#include "net/records.h"

namespace dorva {

struct JsonValue;

class ApiClient {
 public:
  // `base` is trimmed of white space and trailing "/", and gets "https://" in front unless it
  // starts with "http://" or "https://"; a base left empty gives bare paths as URLs.
  static std::shared_ptr<ApiClient> create(std::string base, AgentOptions options = {});

  // The base followed by `path`, which starts with "/"; nothing is escaped.
  std::string url(std::string_view path) const;
  // Adds "Authorization: Bearer {token}" when a token is held; else leaves `request` as it is.
  void authorize(HttpRequest& request) const;
  HttpAgent& agent() { return agent_; }

  // Signs in and keeps the access token; returns the refresh token.
  std::expected<std::string, std::string> login(std::string_view account,
                                                std::string_view password);
  // Trades a refresh token for a new access token, which it keeps.
  std::expected<void, std::string> refresh(std::string_view refresh_token);
  std::expected<Profile, std::string> account();
  std::expected<std::vector<NewsPost>, std::string> news();
  std::expected<std::vector<WorldInfo>, std::string> worlds();
  std::expected<Ticket, std::string> ticket(std::string_view world_id);
  std::expected<Manifest, std::string> manifest();

 private:
  ApiClient(std::string base, AgentOptions options);

  HttpRequest get(std::string_view path) const;
  HttpRequest post(std::string_view path, const JsonValue& body) const;
  template <class T>
  std::expected<T, std::string> exchange(const HttpRequest& request);
  // Keeps the answer's "access_token" when it is a string, else holds no token.
  void keep_access_token(const JsonValue& answer);

  HttpAgent agent_;
  mutable std::mutex base_mutex_;
  std::string base_url_;
  mutable std::mutex token_mutex_;
  std::optional<std::string> token_;
};

}  // namespace dorva
