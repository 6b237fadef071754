// A stand-in for the game's backend on 127.0.0.1, for tests and demos.
//
//   dorva::testing::TestBackend backend;            // listens on a free port at once
//   backend.add_account("secret", sample_profile("ana"));
//   backend.publish_build(folder, "1.2.0");          // build list + files below "/build"
//   auto api = dorva::ApiClient::create(backend.base_url());
//
// It serves the launcher's endpoints from the data set here, files below folders (streamed from
// disk), and faults on demand: any answer for a path, gzip, redirects, stalls, cut-off bodies,
// and a gate that holds the answers for files until the test opens it. It counts connections,
// requests and the requests in flight at once. HTTPS uses a
// certificate made when the backend starts; hand `ca_file()` to the client to trust it.
// Every member is safe to call while requests are being served.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "net/records.h"

namespace dorva::testing {

struct BackendOptions {
  bool https = false;
  std::uint16_t port = 0;  // 0: any free port
};

// An answer given in place of the usual one.
struct Answer {
  int status = 200;
  std::string body;
  std::optional<std::filesystem::path> file;  // streamed from disk in place of `body`
  std::string content_type = "application/json; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers;

  // `body` sent as it stands, with `status`.
  static Answer of(int status, std::string body);
  static Answer of_file(std::filesystem::path file);
};

// A request as the backend received it.
struct RecordedRequest {
  std::string method;
  std::string target;  // path and query, as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int remote_port = 0;

  // How often the header `name` came (names compare ignoring case), and its first value.
  std::size_t header_count(std::string_view name) const;
  std::optional<std::string> header(std::string_view name) const;
};

// An account that may play: verified, "active", with the entitlement "base-game".
Profile sample_profile(std::string account);

// The build list of the files below `folder`: paths relative to it with "/", sorted, with their
// sizes and SHA-256 digests.
Manifest manifest_for_folder(const std::filesystem::path& folder, std::string version,
                             std::string base);

// The JSON text of a build list as the backend sends it.
std::string manifest_json(const Manifest& manifest);

class TestBackend {
 public:
  explicit TestBackend(BackendOptions options = {});
  ~TestBackend();  // stops serving; stalled answers end at once
  TestBackend(const TestBackend&) = delete;
  TestBackend& operator=(const TestBackend&) = delete;

  std::uint16_t port() const;
  std::string base_url() const;  // "http://127.0.0.1:{port}" or "https://..."
  // The PEM file of the HTTPS certificate (for "127.0.0.1" and "localhost"); empty for HTTP.
  const std::filesystem::path& ca_file() const;

  // --- data ---------------------------------------------------------------------------------
  // An account that can sign in with `password`; "/api/account" answers `profile`.
  void add_account(std::string password, Profile profile);
  void set_news(std::vector<NewsPost> posts);
  void set_worlds(std::vector<WorldInfo> worlds);
  // Where tickets send the game: the "host" and "port" of every ticket.
  void set_game_server(std::string host, std::uint16_t port);
  // Serves `folder`'s files below `prefix` (e.g. "/files") and below nothing else.
  void serve_folder(std::string prefix, std::filesystem::path folder);
  // The build list answered at "/api/client/manifest"; unset, that path answers 404.
  void set_manifest(Manifest manifest);
  // serve_folder(base, folder) and set_manifest(manifest_for_folder(...)); returns the list.
  Manifest publish_build(const std::filesystem::path& folder, std::string version,
                         std::string base = "/build");
  // Offers a launcher: serves `file` as "/files/DorvantelmLauncher-linux" and names `version`
  // and `sha256` (the file's digest when none is given) in the build list, an empty one (no
  // version, no files) while no build is published.
  void publish_launcher(std::filesystem::path file, std::string version,
                        std::optional<std::string> sha256 = std::nullopt);
  // The access token issued last by a sign-in or a refresh; empty before the first.
  std::string last_access_token() const;
  // The game ticket issued last; empty before the first.
  std::string last_ticket() const;

  // --- faults -------------------------------------------------------------------------------
  // Paths below match the request's path with its query, or else its path alone.
  void set_answer(std::string path, Answer answer);
  // Answers `path` with `status` (301, 302, 307...) and "Location: {to}".
  void set_redirect(std::string path, std::string to, int status = 302);
  // gzip-codes every answer that is not a file, when the request accepts gzip.
  void set_gzip(bool on);
  // Sends the headers and the first `bytes` of the body of `path`, then nothing more until the
  // backend stops.
  void stall_body(std::string path, std::size_t bytes);
  // Sends nothing at all for `path` until the backend stops.
  void stall_headers(std::string path);
  // Sends the headers and the first `bytes` of the body of `path`, then closes the connection.
  void cut_off(std::string path, std::size_t bytes);
  // Drops every answer, redirect, stall and cut-off set above.
  void clear_faults();

  // --- the file gate: what must overlap is made to, never waited for -------------------------
  // Shuts the gate for answers with a file: each sends its headers and the first `bytes` bytes
  // of its body (with 0, nothing: it waits before its headers), then waits at the gate until it
  // opens. A body of `bytes` or fewer is sent whole.
  void hold_files(std::size_t bytes = 0);
  // Lets the answers waiting at the gate go on, and every later one.
  void open_files();
  std::size_t held() const;  // the answers waiting at the gate now
  // Waits until `count` answers wait at the gate at once; false when they did not within `limit`.
  bool wait_until_held(std::size_t count,
                       std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

  // --- what happened ------------------------------------------------------------------------
  std::size_t connections() const;  // connections accepted
  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requests_to(std::string_view path) const;  // path without query
  std::size_t max_in_flight() const;  // the most requests being answered at one time
  std::size_t gzip_answers() const;
  // Forgets the requests and resets the counters.
  void reset_counters();

  // Called for each request after it is answered (the program prints them); set before use.
  void on_request(std::function<void(const RecordedRequest&, int status)> observer);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Opens `backend`'s file gate from a thread of its own once `count` answers wait at it, or after
// the 30 s guard when they never do, so that a test can block in the downloads it holds. With a
// `moment`, the gate stays shut that much longer once `count` are there, so that one more would
// be seen waiting too: the moment can only let a faulty build pass, never fail a sound one.
class GateOpener {
 public:
  GateOpener(TestBackend& backend, std::size_t count, std::chrono::milliseconds moment = {});
  GateOpener(const GateOpener&) = delete;
  GateOpener& operator=(const GateOpener&) = delete;

  // Waits until the gate is open; the answers that waited at it then.
  std::size_t held_at_opening();

 private:
  std::size_t held_ = 0;
  std::jthread thread_;
};

}  // namespace dorva::testing
