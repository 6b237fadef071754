// The records of the backend's answers: plain values, decoded by the JSON reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dorva {

// The signed-in account, from "/api/account".
struct Profile {
  std::string account;
  bool email_verified = false;
  std::string status;
  bool game_access = false;
  std::vector<std::string> entitlements;
  bool operator==(const Profile&) const = default;
};

// A one-time ticket and the game server to present it to, from "/api/game/ticket".
struct Ticket {
  std::string ticket;
  std::string host;
  std::uint16_t port = 0;
  std::string required_version;
  bool operator==(const Ticket&) const = default;
};

struct NewsPost {
  std::string title;
  std::string body;
  std::int64_t ts = 0;
  bool operator==(const NewsPost&) const = default;
};

// The news answer.
struct N {
  std::vector<NewsPost> posts;
  bool operator==(const N&) const = default;
};

struct WorldInfo {
  std::string id;
  std::string name;
  std::string region;
  std::string ruleset;
  bool maintenance = false;
  std::string required_version;
  std::int64_t max_population = 0;
  std::int64_t population = 0;
  bool online = false;
  bool operator==(const WorldInfo&) const = default;
};

// The worlds answer.
struct W {
  std::vector<WorldInfo> worlds;
  bool operator==(const W&) const = default;
};

struct ManifestFile {
  std::string path;
  std::string sha256;
  std::uint64_t size = 0;
  bool operator==(const ManifestFile&) const = default;
};

// The build list.
struct Manifest {
  std::string version;
  std::string base;
  std::vector<ManifestFile> files;
  std::optional<std::string> launcher_version;
  std::optional<std::string> launcher_sha256;
  bool operator==(const Manifest&) const = default;
};

}  // namespace dorva
