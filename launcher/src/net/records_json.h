// How the records of the backend's answers read from JSON: their fields in declaration order,
// which is also the order of the array form and of the missing-field check.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "net/json_record.h"
#include "net/records.h"

namespace dorva {

// The only record in this file whose json_field gets a third argument: a lambda returning an empty
// vector of strings for entitlements.
template <>
struct JsonRecord<Profile> {
  // In every specialization here, name spells the struct's own name.
  static constexpr std::string_view name = "Profile";
  static constexpr auto fields = std::tuple{
      json_field("account", &Profile::account),
      json_field("email_verified", &Profile::email_verified),
      json_field("status", &Profile::status),
      json_field("game_access", &Profile::game_access),
      json_field("entitlements", &Profile::entitlements, [] { return std::vector<std::string>{}; }),
  };
};

template <>
struct JsonRecord<Ticket> {
  static constexpr std::string_view name = "Ticket";
  // port is std::uint16_t, whose read_value overload rejects integers outside 0 to 65535 as
  // invalid values and any floating-point number as an invalid type.
  static constexpr auto fields = std::tuple{
      json_field("ticket", &Ticket::ticket),
      json_field("host", &Ticket::host),
      json_field("port", &Ticket::port),
      json_field("required_version", &Ticket::required_version),
  };
};

template <>
struct JsonRecord<NewsPost> {
  static constexpr std::string_view name = "NewsPost";
  // ts is std::int64_t, so a negative timestamp reads while a fractional one fails.
  static constexpr auto fields = std::tuple{
      json_field("title", &NewsPost::title),
      json_field("body", &NewsPost::body),
      json_field("ts", &NewsPost::ts),
  };
};

template <>
struct JsonRecord<N> {
  static constexpr std::string_view name = "N";
  // A single field, a vector of the NewsPost record specialized above.
  static constexpr auto fields = std::tuple{json_field("posts", &N::posts)};
};

template <>
struct JsonRecord<WorldInfo> {
  static constexpr std::string_view name = "WorldInfo";
  // Nine fields: max_population and population are std::int64_t, and the rest are strings or
  // bools.
  static constexpr auto fields = std::tuple{
      json_field("id", &WorldInfo::id),
      json_field("name", &WorldInfo::name),
      json_field("region", &WorldInfo::region),
      json_field("ruleset", &WorldInfo::ruleset),
      json_field("maintenance", &WorldInfo::maintenance),
      json_field("required_version", &WorldInfo::required_version),
      json_field("max_population", &WorldInfo::max_population),
      json_field("population", &WorldInfo::population),
      json_field("online", &WorldInfo::online),
  };
};

template <>
struct JsonRecord<W> {
  static constexpr std::string_view name = "W";
  static constexpr auto fields = std::tuple{json_field("worlds", &W::worlds)};
};

template <>
struct JsonRecord<ManifestFile> {
  static constexpr std::string_view name = "ManifestFile";
  // size is std::uint64_t, so a negative size fails as out of range.
  static constexpr auto fields = std::tuple{
      json_field("path", &ManifestFile::path),
      json_field("sha256", &ManifestFile::sha256),
      json_field("size", &ManifestFile::size),
  };
};

template <>
struct JsonRecord<Manifest> {
  static constexpr std::string_view name = "Manifest";
  // launcher_version and launcher_sha256 are the only std::optional members among these records,
  // and neither gets a third argument.
  static constexpr auto fields = std::tuple{
      json_field("version", &Manifest::version),
      json_field("base", &Manifest::base),
      json_field("files", &Manifest::files),
      json_field("launcher_version", &Manifest::launcher_version),
      json_field("launcher_sha256", &Manifest::launcher_sha256),
  };
};

}  // namespace dorva
