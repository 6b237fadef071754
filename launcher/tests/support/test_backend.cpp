#include "support/test_backend.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

#include "common/file_io.h"
#include "net/byte_source.h"
#include "net/decode.h"
#include "net/json_value.h"
#include "support/self_signed.h"
#include "support/temp_dir.h"

namespace dorva::testing {

namespace {

// Worker threads of the pool. Each connection holds one thread for its whole keep-alive life, so
// this bounds how many connections, stalled or gated ones included, are served at once.
constexpr std::size_t kServerThreads = 48;
// Read size for hashing, and the largest slice that one content-provider call writes, so a large
// file is streamed piece by piece.
constexpr std::size_t kChunk = 64 * 1024;

// Compares byte by byte after std::tolower on unsigned chars. std::ranges::equal also requires
// equal lengths, so "Host" and "Hostname" differ.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// --- JSON text of the answers --------------------------------------------------------------

std::string json_text(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

const char* boolean(bool value) {
  return value ? "true" : "false";
}

// Example: error_json("Not found.") yields {"error":"Not found."}.
std::string error_json(std::string_view message) {
  return "{\"error\":" + json_text(message) + "}";
}

std::string profile_json(const Profile& profile) {
  std::string out = "{\"account\":" + json_text(profile.account) +
                    ",\"email_verified\":" + boolean(profile.email_verified) +
                    ",\"status\":" + json_text(profile.status) +
                    ",\"game_access\":" + boolean(profile.game_access) + ",\"entitlements\":[";
  // A comma goes before every element but the first, the pattern all the list builders here use.
  for (std::size_t i = 0; i < profile.entitlements.size(); ++i) {
    if (i)
      out += ',';
    append_json_string(out, profile.entitlements[i]);
  }
  return out + "]}";
}

std::string news_json(const std::vector<NewsPost>& posts, std::size_t limit) {
  std::string out = "{\"posts\":[";
  // Sends at most `limit` posts in stored order; a larger limit sends them all, so limit 10 with 3
  // posts gives 3.
  for (std::size_t i = 0; i < std::min(limit, posts.size()); ++i) {
    if (i)
      out += ',';
    out += "{\"title\":" + json_text(posts[i].title) + ",\"body\":" + json_text(posts[i].body) +
           ",\"ts\":" + std::to_string(posts[i].ts) + "}";
  }
  return out + "]}";
}

std::string worlds_json(const std::vector<WorldInfo>& worlds) {
  std::string out = "{\"worlds\":[";
  for (std::size_t i = 0; i < worlds.size(); ++i) {
    const WorldInfo& w = worlds[i];
    if (i)
      out += ',';
    out += "{\"id\":" + json_text(w.id) + ",\"name\":" + json_text(w.name) +
           ",\"region\":" + json_text(w.region) + ",\"ruleset\":" + json_text(w.ruleset) +
           ",\"maintenance\":" + boolean(w.maintenance) +
           ",\"required_version\":" + json_text(w.required_version) +
           ",\"max_population\":" + std::to_string(w.max_population) +
           ",\"population\":" + std::to_string(w.population) + ",\"online\":" + boolean(w.online) +
           "}";
  }
  return out + "]}";
}

// Hashes the file in kChunk pieces with OpenSSL's EVP interface and returns lowercase hex, 64
// characters for SHA-256. A file that cannot be opened throws.
std::string sha256_hex(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + file.string());
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
  std::vector<char> buffer(kChunk);
  // The last read is short and sets failbit, but gcount still reports the bytes it got, so they
  // are hashed before the loop ends. An empty file hashes zero bytes.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    EVP_DigestUpdate(context, buffer.data(), static_cast<std::size_t>(in.gcount()));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(context, digest, &size);
  EVP_MD_CTX_free(context);
  std::string hex;
  static constexpr char kDigits[] = "0123456789abcdef";
  // Writes two hex digits per byte, high nibble first.
  for (unsigned int i = 0; i < size; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return hex;
}

// Compresses in one shot. deflateBound sizes the output so that a single deflate with Z_FINISH can
// complete, and window bits 15 + 16 make zlib write a gzip header and trailer.
std::string gzip_encode(std::string_view bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  // total_out is the compressed length; the unused tail of the bound-sized buffer is dropped.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END)
    throw std::runtime_error("deflate");
  return out;
}

// A request path below `prefix` that stays inside the folder: the relative part, or nothing.
std::optional<std::filesystem::path> relative_below(std::string_view path,
                                                    std::string_view prefix) {
  // Trailing slashes are dropped, so the prefixes "/build/" and "/build" match alike.
  while (prefix.ends_with('/'))
    prefix.remove_suffix(1);
  // With prefix "/build": "/build/a/b.bin" passes, "/buildx/a" fails on the missing slash, and
  // "/build" and "/build/" fail because nothing follows the slash.
  if (!path.starts_with(prefix) || path.size() <= prefix.size() + 1 || path[prefix.size()] != '/') {
    return std::nullopt;
  }
  std::filesystem::path relative;
  std::string_view rest = path.substr(prefix.size() + 1);
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    // Empty, "." and ".." segments are refused, so "/build/../x" and "/build/a//b" both yield
    // nothing.
    if (part.empty() || part == "." || part == ".." || part.find('\0') != part.npos) {
      return std::nullopt;
    }
    relative /= std::string(part);
    rest = slash == rest.npos ? std::string_view() : rest.substr(slash + 1);
  }
  return relative;
}

// The server's thread pool, counting the connections it is handed.
class CountingPool final : public httplib::TaskQueue {
 public:
  explicit CountingPool(std::atomic<std::size_t>& connections)
      : pool_(kServerThreads), connections_(connections) {}
  // The server calls this once per accepted connection, so a keep-alive connection that carries
  // many requests counts once.
  void enqueue(std::function<void()> task) override {
    connections_.fetch_add(1);
    pool_.enqueue(std::move(task));
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  httplib::ThreadPool pool_;
  std::atomic<std::size_t>& connections_;
};

// The compiled server listens with a backlog of 5: tests that open many connections at once
// would wait for SYN retries. Listening again on the bound socket widens the queue.
template <class Base>
class WideBacklog final : public Base {
 public:
  using Base::Base;
  // svr_sock_ is the base server's listening socket. Calling listen on it again only changes the
  // length of its queue.
  void widen_backlog() { ::listen(this->svr_sock_, 128); }
};

}  // namespace

// content_type stays JSON and `file` stays unset, so the body is sent from memory.
Answer Answer::of(int status, std::string body) {
  Answer answer;
  answer.status = status;
  answer.body = std::move(body);
  return answer;
}

// The status stays 200. The file is opened only when the answer is sent, and one that cannot be
// opened then becomes a 404.
Answer Answer::of_file(std::filesystem::path file) {
  Answer answer;
  answer.file = std::move(file);
  answer.content_type = "application/octet-stream";
  return answer;
}

Profile sample_profile(std::string account) {
  return Profile{std::move(account), true, "active", true, {"base-game"}};
}

// Every header whose name matches ignoring case is counted, so each duplicate the client sent
// counts.
std::size_t RecordedRequest::header_count(std::string_view name) const {
  return static_cast<std::size_t>(std::ranges::count_if(
      headers, [&](const auto& header) { return equals_ignoring_case(header.first, name); }));
}

// Returns the first match in received order; later duplicates are ignored.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equals_ignoring_case(key, name))
      return value;
  }
  return std::nullopt;
}

// Walks `folder` recursively, skips anything that is not a regular file, and hashes each file.
// generic_string gives paths with '/' separators.
Manifest manifest_for_folder(const std::filesystem::path& folder, std::string version,
                             std::string base) {
  Manifest manifest;
  manifest.version = std::move(version);
  manifest.base = std::move(base);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file())
      continue;
    manifest.files.push_back({entry.path().lexically_relative(folder).generic_string(),
                              sha256_hex(entry.path()), entry.file_size()});
  }
  // Sorting by path makes the list the same whatever order the directory walk yields.
  std::ranges::sort(manifest.files, {}, &ManifestFile::path);
  return manifest;
}

std::string manifest_json(const Manifest& manifest) {
  std::string out = "{\"version\":" + json_text(manifest.version) +
                    ",\"base\":" + json_text(manifest.base) + ",\"files\":[";
  for (std::size_t i = 0; i < manifest.files.size(); ++i) {
    const ManifestFile& file = manifest.files[i];
    if (i)
      out += ',';
    out += "{\"path\":" + json_text(file.path) + ",\"sha256\":" + json_text(file.sha256) +
           ",\"size\":" + std::to_string(file.size) + "}";
  }
  out += ']';
  // launcher_version and launcher_sha256 appear only when set, after the files array.
  if (manifest.launcher_version)
    out += ",\"launcher_version\":" + json_text(*manifest.launcher_version);
  if (manifest.launcher_sha256)
    out += ",\"launcher_sha256\":" + json_text(*manifest.launcher_sha256);
  return out + '}';
}

// Holds what the server threads and the test share. The data and fault tables are read and written
// under `mutex`. `connections` and `listen_returned` are atomics, and `port`, `options` and
// `server` are set before the listener starts.
struct TestBackend::State {
  struct Account {
    std::string password;
    Profile profile;
  };
  struct Redirect {
    std::string to;
    int status;
  };

  BackendOptions options;
  // Keeps the temporary folder that holds ca_file alive for the backend's lifetime; it stays empty
  // for plain HTTP.
  std::optional<TempDir> certificate_dir;
  std::filesystem::path ca_file;
  // Held as the base type. widen_backlog keeps a typed handle to the same object so the template's
  // extra member stays reachable.
  std::unique_ptr<httplib::Server> server;
  std::function<void()> widen_backlog;
  std::thread listener;
  // Set when listen_after_bind returns, so stop() does not spin forever when listening ended
  // before is_running became true.
  std::atomic<bool> listen_returned{false};
  std::uint16_t port = 0;

  mutable std::mutex mutex;
  // Wakes whoever waits for the backend to stop, for the file gate to open, or for answers to
  // reach it.
  mutable std::condition_variable changed;
  bool stopping = false;

  std::vector<Account> accounts;
  // Entries are only ever added, so every issued access token stays valid until the backend is
  // destroyed.
  std::map<std::string, std::string> access_tokens;   // token -> account
  std::map<std::string, std::string> refresh_tokens;  // token -> account
  std::string last_access_token;
  std::string last_ticket;
  // The sequence number in every token, so tokens differ even if their random parts repeat.
  std::uint64_t issued = 0;
  std::vector<NewsPost> news;
  std::vector<WorldInfo> worlds;
  std::string game_host = "127.0.0.1";
  std::uint16_t game_port = 7000;
  // Prefix and folder pairs in the order they were added. route tries them in that order, and the
  // first that has the file wins.
  std::vector<std::pair<std::string, std::filesystem::path>> folders;
  std::optional<Manifest> manifest;
  struct Launcher {
    std::filesystem::path file;
    std::string version;
    std::string sha256;
  };
  std::optional<Launcher> launcher;

  std::map<std::string, Answer> answers;
  std::map<std::string, Redirect> redirects;
  // Body byte counts at which the answer for a key stalls or is cut off. As with `answers`, a key
  // is a target or a path.
  std::map<std::string, std::size_t> body_stalls;
  std::map<std::string, std::size_t> cut_offs;
  std::set<std::string> header_stalls;
  bool gzip = false;
  // The file gate: shut while it holds the body bytes an answer sends before it waits there.
  std::optional<std::size_t> gate_bytes;
  // Bumped by each opening. Waiters compare it with the value they saw, so a gate shut again right
  // after opening still releases those already waiting.
  std::uint64_t gate_openings = 0;
  std::size_t held = 0;

  std::atomic<std::size_t> connections{0};
  std::vector<RecordedRequest> requests;
  std::size_t in_flight = 0;
  std::size_t max_in_flight = 0;
  std::size_t gzip_answers = 0;
  std::function<void(const RecordedRequest&, int)> observer;

  // The entry of `table` for the request's path with its query, or else its path alone.
  template <class Table>
  static auto find(Table& table, const httplib::Request& request) {
    // Example: for "/api/news?limit=2", the key "/api/news?limit=2" wins over "/api/news".
    auto it = table.find(request.target);
    return it != table.end() ? it : table.find(request.path);
  }

  // Counts the request as in flight for as long as the returned handle lives.
  std::shared_ptr<void> enter() {
    {
      std::lock_guard lock(mutex);
      max_in_flight = std::max(max_in_flight, ++in_flight);
    }
    // A shared_ptr with no object whose deleter decrements in_flight. The content provider
    // captures copies, so the request stays counted until its body is done, not only until handle
    // returns.
    return std::shared_ptr<void>(nullptr, [this](void*) {
      std::lock_guard lock(mutex);
      --in_flight;
    });
  }

  void wait_for_stop() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return stopping; });
  }

  // Waits at the file gate while it is shut; false when the backend stops meanwhile.
  bool pass_gate() {
    std::unique_lock lock(mutex);
    // With no gate set this returns at once. Otherwise notify_all lets wait_until_held see the
    // raised count, and the wait ends on an opening or on stop.
    if (!gate_bytes)
      return !stopping;
    const std::uint64_t opening = gate_openings;
    ++held;
    changed.notify_all();
    changed.wait(lock, [&] { return gate_openings != opening || stopping; });
    --held;
    return !stopping;
  }

  void handle(const httplib::Request& request, httplib::Response& response) {
    // Taken first, so max_in_flight counts the request even while it stalls.
    auto in_flight_handle = enter();
    RecordedRequest record{request.method,
                           request.target,
                           {request.headers.begin(), request.headers.end()},
                           request.body,
                           request.remote_port};
    {
      // Recorded before answering, so requests() also lists requests that are stalled or held at
      // the gate.
      std::lock_guard lock(mutex);
      requests.push_back(record);
    }
    const int status = answer(request, response, std::move(in_flight_handle));
    std::function<void(const RecordedRequest&, int)> notify;
    {
      // The observer is copied under the lock and called without it, so it may call the backend's
      // own members, which lock the same mutex.
      std::lock_guard lock(mutex);
      notify = observer;
    }
    if (notify)
      notify(record, status);
  }

  // Decides in a fixed order: a redirect, then a header stall, then a fixed answer or route(). The
  // flags for stalls, cut-offs and gzip are all read under one lock.
  int answer(const httplib::Request& request, httplib::Response& response,
             std::shared_ptr<void> in_flight_handle) {
    std::optional<Answer> fixed;
    bool stall_before_headers = false;
    std::optional<std::size_t> stall_after;
    std::optional<std::size_t> cut_after;
    bool compress = false;
    {
      std::lock_guard lock(mutex);
      // A redirect sends only its status and Location, with no body, and skips stalls, gzip and
      // the gate.
      if (auto it = find(redirects, request); it != redirects.end()) {
        response.status = it->second.status;
        response.set_header("Location", it->second.to);
        return response.status;
      }
      if (auto it = find(answers, request); it != answers.end())
        fixed = it->second;
      stall_before_headers = find(header_stalls, request) != header_stalls.end();
      if (auto it = find(body_stalls, request); it != body_stalls.end())
        stall_after = it->second;
      if (auto it = find(cut_offs, request); it != cut_offs.end())
        cut_after = it->second;
      compress =
          gzip && request.get_header_value("Accept-Encoding").find("gzip") != std::string::npos;
    }
    if (stall_before_headers) {
      // Nothing at all is sent until the backend stops; then the handler answers 503.
      wait_for_stop();
      response.status = 503;
      return response.status;
    }

    // route() takes the lock itself, so it is called only after the block above has released it.
    Answer reply = fixed ? std::move(*fixed) : route(request);
    // Where a file's answer waits at the gate: before its headers, or after some of its body.
    auto gate_at = std::make_shared<std::optional<std::size_t>>();
    if (reply.file) {
      std::lock_guard lock(mutex);
      *gate_at = gate_bytes;
    }
    // An empty optional compares unequal to 0. A gate of 0 bytes makes the answer wait before any
    // header is set, and the reset keeps the provider from waiting again.
    if (*gate_at == 0u) {
      gate_at->reset();
      if (!pass_gate())
        return 503;
    }

    response.status = reply.status;
    for (const auto& [name, value] : reply.headers)
      response.set_header(name, value);

    // The open file that the answer streams from, shared with the content provider.
    auto file = std::make_shared<OwnedFd>();
    std::size_t length = 0;
    if (reply.file) {
      *file = open_for_reading(*reply.file).value_or(OwnedFd());
      std::error_code error;
      // With an error_code, file_size does not throw. A file that cannot be opened or measured
      // turns the answer into a 404 JSON body.
      length = static_cast<std::size_t>(std::filesystem::file_size(*reply.file, error));
      if (!*file || error) {
        *file = OwnedFd();
        reply = Answer::of(404, error_json("Not found."));
        response.status = reply.status;
      }
    }
    auto bytes = std::make_shared<std::string>(std::move(reply.body));
    // Only bodies held in memory are gzip-coded, and the length is taken after compression so the
    // provider sends the coded bytes.
    if (!reply.file && compress) {
      *bytes = gzip_encode(*bytes);
      response.set_header("Content-Encoding", "gzip");
      std::lock_guard lock(mutex);
      ++gzip_answers;
    }
    if (!reply.file)
      length = bytes->size();

    // The body ends at the smallest of its length, the stall point and the cut-off point. For a
    // 1000-byte body, stall_body 300 sends 300 bytes and then waits, and cut_off 200 sends 200
    // bytes and then stops.
    const std::size_t limit =
        std::min({length, stall_after.value_or(length), cut_after.value_or(length)});
    const bool stall = stall_after.has_value();
    response.set_content_provider(
        length, reply.content_type,
        [this, file, bytes, limit, stall, gate_at, in_flight_handle](
            std::size_t offset, std::size_t wanted, httplib::DataSink& sink) {
          // At the limit the provider fails and the response ends. With a stall it first blocks
          // until the backend stops, so the client sees the partial body hang.
          if (offset >= limit) {
            if (stall)
              wait_for_stop();
            return false;  // closes the connection
          }
          // Example: with hold_files(100), bytes 0 to 99 go out, then the call at offset 100 waits
          // here exactly once.
          if (*gate_at && offset >= **gate_at) {
            gate_at->reset();
            if (!pass_gate())
              return false;
          }
          // Each call writes at most kChunk bytes and never past the limit.
          std::size_t n = std::min({wanted, limit - offset, kChunk});
          // Clipping to the gate keeps a single write from crossing it, so exactly the held number
          // of bytes is sent before the wait.
          if (*gate_at)
            n = std::min(n, **gate_at - offset);
          if (!*file)
            return sink.write(bytes->data() + offset, n);
          std::string chunk(n, '\0');
          // pread reads at the offset without a shared file position. A short read sends only what
          // arrived, and the server then asks again at the new offset.
          const ssize_t got = ::pread(file->get(), chunk.data(), n, static_cast<off_t>(offset));
          if (got <= 0)
            return false;
          return sink.write(chunk.data(), static_cast<std::size_t>(got));
        });
    return response.status;
  }

  // The string under `key` of a JSON object body; nothing for any other body.
  static std::optional<std::string> body_string(const httplib::Request& request,
                                                std::string_view key) {
    // A body that does not parse, a missing key and a value that is not a string all give nullopt;
    // the handlers turn that into 400.
    StringSource source(request.body);
    auto value = decode_answer<JsonValue>(source);
    if (!value)
      return std::nullopt;
    const JsonValue* found = value->get(key);
    if (!found || !std::holds_alternative<std::string>(found->value))
      return std::nullopt;
    return std::get<std::string>(found->value);
  }

  // A fresh token, unique across backends and runs; call under the lock.
  std::string issue(std::string_view kind) {
    // One generator per thread, seeded once, so concurrent handlers do not share its state. A
    // token looks like "access-3-" followed by the random number.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return std::string(kind) + "-" + std::to_string(++issued) + "-" + std::to_string(random());
  }

  // {"access_token": ..., "refresh_token": ...} for `account`; call under the lock.
  Answer token_answer(const std::string& account, std::string refresh_token) {
    // Every sign-in or refresh issues a new access token. The refresh token passed in is stored
    // again, so a refresh keeps that same token valid.
    last_access_token = issue("access");
    access_tokens[last_access_token] = account;
    refresh_tokens[refresh_token] = account;
    return Answer::of(200, "{\"access_token\":" + json_text(last_access_token) +
                               ",\"refresh_token\":" + json_text(refresh_token) +
                               ",\"expires_in\":3600}");
  }

  Answer login(const httplib::Request& request) {
    // Both fields must be strings, and the name and password must match the same account.
    const auto name = body_string(request, "account");
    const auto password = body_string(request, "password");
    if (!name || !password)
      return Answer::of(400, error_json("Malformed request."));
    for (const Account& account : accounts) {
      if (account.profile.account == *name && account.password == *password) {
        return token_answer(*name, issue("refresh"));
      }
    }
    return Answer::of(401, error_json("Wrong account name or password."));
  }

  Answer refresh(const httplib::Request& request) {
    const auto token = body_string(request, "refresh_token");
    if (!token)
      return Answer::of(400, error_json("Malformed request."));
    // An unknown refresh token gives 401. A known one gets a new access token for its account and
    // is handed back unchanged.
    auto known = refresh_tokens.find(*token);
    if (known == refresh_tokens.end()) {
      return Answer::of(401, error_json("Your session has expired. Please sign in again."));
    }
    return token_answer(known->second, *token);
  }

  Answer ticket(const httplib::Request& request) {
    // Sign-in is checked before the body, so a bad token together with a malformed body gives 401.
    if (!bearer_account(request))
      return Answer::of(401, error_json("Not signed in."));
    const auto world_id = body_string(request, "world_id");
    if (!world_id)
      return Answer::of(400, error_json("Malformed request."));
    for (const WorldInfo& world : worlds) {
      if (world.id == *world_id) {
        last_ticket = issue("ticket");
        // The ticket carries the shared game host and port and the chosen world's
        // required_version.
        return Answer::of(
            200, "{\"ticket\":" + json_text(last_ticket) + ",\"host\":" + json_text(game_host) +
                     ",\"port\":" + std::to_string(game_port) +
                     ",\"required_version\":" + json_text(world.required_version) + "}");
      }
    }
    return Answer::of(404, error_json("Unknown world."));
  }

  // The account whose access token the request carries as its bearer; call under the lock.
  const Account* bearer_account(const httplib::Request& request) const {
    const std::string header = request.get_header_value("Authorization");
    // Accepts exactly one Authorization header. Two headers, or a scheme other than "Bearer ",
    // yield no account.
    if (request.get_header_value_count("Authorization") != 1 || !header.starts_with("Bearer ")) {
      return nullptr;
    }
    // substr(7) skips the 7 characters of "Bearer " to get the token.
    auto token = access_tokens.find(header.substr(7));
    if (token == access_tokens.end())
      return nullptr;
    // The returned pointer points into `accounts`, so it is valid only while the lock is held,
    // since add_account may reallocate the vector.
    for (const Account& account : accounts) {
      if (account.profile.account == token->second)
        return &account;
    }
    return nullptr;
  }

  Answer route(const httplib::Request& request) {
    const std::string& path = request.path;
    // The lock is held for the whole lookup; login, refresh, ticket and bearer_account rely on it.
    // Matching uses request.path, so a query changes only the news limit, never the route.
    std::lock_guard lock(mutex);
    if (request.method == "GET") {
      if (path == "/api/worlds")
        return Answer::of(200, worlds_json(worlds));
      if (path == "/api/news") {
        std::size_t limit = news.size();
        if (request.has_param("limit")) {
          // from_chars leaves `limit` unchanged when the text is not a number. So "limit=abc"
          // still sends all posts, while "limit=2" with five posts sends two.
          const std::string text = request.get_param_value("limit");
          std::from_chars(text.data(), text.data() + text.size(), limit);
        }
        return Answer::of(200, news_json(news, limit));
      }
      if (path == "/api/account") {
        const Account* account = bearer_account(request);
        if (!account)
          return Answer::of(401, error_json("Not signed in."));
        return Answer::of(200, profile_json(account->profile));
      }
      if (path == "/api/client/manifest") {
        // With only a launcher published, an empty build list carrying the launcher fields is
        // sent.
        if (!manifest && !launcher)
          return Answer::of(404, error_json("No build published."));
        Manifest list = manifest.value_or(Manifest{});
        if (launcher) {
          list.launcher_version = launcher->version;
          list.launcher_sha256 = launcher->sha256;
        }
        return Answer::of(200, manifest_json(list));
      }
      // Checked before the folders, so a folder served at "/files" cannot shadow the launcher.
      if (launcher && path == "/files/DorvantelmLauncher-linux")
        return Answer::of_file(launcher->file);
      for (const auto& [prefix, folder] : folders) {
        if (auto relative = relative_below(path, prefix)) {
          const std::filesystem::path file = folder / *relative;
          // A path that names a directory or no file falls through to the next folder and finally
          // to 404.
          if (std::filesystem::is_regular_file(file)) {
            return Answer::of_file(file);
          }
        }
      }
    }
    if (request.method == "POST") {
      if (path == "/api/auth/login")
        return login(request);
      if (path == "/api/auth/refresh")
        return refresh(request);
      if (path == "/api/game/ticket")
        return ticket(request);
    }
    // Any other method or path ends here, including a POST to a GET route.
    return Answer::of(404, error_json("Not found."));
  }

  void start() {
    if (options.https) {
      // Writes a fresh certificate to a PEM file in a temporary folder, so clients can trust it
      // through ca_file().
      SelfSigned made = make_self_signed_certificate();
      certificate_dir.emplace();
      ca_file = *certificate_dir / "backend-ca.pem";
      write_file(ca_file, made.certificate_pem);
      auto https =
          std::make_unique<WideBacklog<httplib::SSLServer>>(made.certificate.get(), made.key.get());
      widen_backlog = [server = https.get()] { server->widen_backlog(); };
      server = std::move(https);
    } else {
      auto http = std::make_unique<WideBacklog<httplib::Server>>();
      widen_backlog = [server = http.get()] { server->widen_backlog(); };
      server = std::move(http);
    }
    if (!server->is_valid())
      throw std::runtime_error("test backend: server set-up failed");
    // Every pool this factory makes counts into the same `connections` atomic.
    server->new_task_queue = [this] { return new CountingPool(connections); };
    server->set_tcp_nodelay(true);
    // A very large keep-alive count, so a client can reuse one connection for a whole test.
    server->set_keep_alive_max_count(1000000);
    server->set_keep_alive_timeout(10);
    server->set_read_timeout(30);
    server->set_write_timeout(60);
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
      handle(request, response);
    };
    // The ".*" patterns send every GET and POST to handle(), which does its own routing.
    server->Get(".*", handler);
    server->Post(".*", handler);

    // Port 0 lets the system choose and returns that port or -1. A fixed port is returned on
    // success and -1 on failure, so `bound` is either the port or a failure.
    const int bound = options.port == 0
                          ? server->bind_to_any_port("127.0.0.1")
                          : (server->bind_to_port("127.0.0.1", options.port) ? options.port : -1);
    if (bound <= 0)
      throw std::runtime_error("test backend: cannot listen on 127.0.0.1");
    port = static_cast<std::uint16_t>(bound);
    // Done before listen_after_bind begins accepting, so the wider queue is in place for the first
    // burst of connections.
    widen_backlog();
    listener = std::thread([this] {
      server->listen_after_bind();
      listen_returned = true;
    });
  }

  // Wakes every stall and gate waiter first, so their handlers return and the pool's threads can
  // finish; then stops the server and joins the listener.
  void stop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    changed.notify_all();
    // listen_after_bind may not have started its loop yet; stop() needs it running.
    while (!server->is_running() && !listen_returned)
      std::this_thread::yield();
    server->stop();
    if (listener.joinable())
      listener.join();
  }
};

TestBackend::TestBackend(BackendOptions options) : state_(std::make_unique<State>()) {
  // Options are stored before start(), which reads them to choose HTTP or HTTPS and the port. If
  // start() throws, construction fails.
  state_->options = options;
  state_->start();
}

TestBackend::~TestBackend() {
  state_->stop();
}

std::uint16_t TestBackend::port() const {
  return state_->port;
}

std::string TestBackend::base_url() const {
  return std::string(state_->options.https ? "https" : "http") +
         "://127.0.0.1:" + std::to_string(state_->port);
}

const std::filesystem::path& TestBackend::ca_file() const {
  return state_->ca_file;
}

void TestBackend::add_account(std::string password, Profile profile) {
  std::lock_guard lock(state_->mutex);
  // Duplicate names are kept; sign-in accepts any entry whose name and password both match.
  state_->accounts.push_back({std::move(password), std::move(profile)});
}

void TestBackend::set_news(std::vector<NewsPost> posts) {
  std::lock_guard lock(state_->mutex);
  state_->news = std::move(posts);
}

void TestBackend::set_worlds(std::vector<WorldInfo> worlds) {
  std::lock_guard lock(state_->mutex);
  state_->worlds = std::move(worlds);
}

void TestBackend::set_game_server(std::string host, std::uint16_t port) {
  std::lock_guard lock(state_->mutex);
  state_->game_host = std::move(host);
  state_->game_port = port;
}

void TestBackend::serve_folder(std::string prefix, std::filesystem::path folder) {
  std::lock_guard lock(state_->mutex);
  // Adding a prefix again adds another folder, and both are tried in order.
  state_->folders.emplace_back(std::move(prefix), std::move(folder));
}

void TestBackend::set_manifest(Manifest manifest) {
  std::lock_guard lock(state_->mutex);
  state_->manifest = std::move(manifest);
}

Manifest TestBackend::publish_build(const std::filesystem::path& folder, std::string version,
                                    std::string base) {
  // The list is computed from the folder now. Files changed later are served as they are, but the
  // list keeps the old sizes and digests. `base` is copied here and moved into serve_folder.
  Manifest manifest = manifest_for_folder(folder, std::move(version), base);
  serve_folder(std::move(base), folder);
  set_manifest(manifest);
  return manifest;
}

void TestBackend::publish_launcher(std::filesystem::path file, std::string version,
                                   std::optional<std::string> sha256) {
  // The digest is computed before the lock is taken, so hashing a large file does not block
  // requests.
  std::string digest = sha256 ? std::move(*sha256) : sha256_hex(file);
  std::lock_guard lock(state_->mutex);
  state_->launcher = State::Launcher{std::move(file), std::move(version), std::move(digest)};
}

std::string TestBackend::last_access_token() const {
  std::lock_guard lock(state_->mutex);
  return state_->last_access_token;
}

std::string TestBackend::last_ticket() const {
  std::lock_guard lock(state_->mutex);
  return state_->last_ticket;
}

void TestBackend::set_answer(std::string path, Answer answer) {
  std::lock_guard lock(state_->mutex);
  // Replaces any answer already set for the same key.
  state_->answers.insert_or_assign(std::move(path), std::move(answer));
}

void TestBackend::set_redirect(std::string path, std::string to, int status) {
  std::lock_guard lock(state_->mutex);
  state_->redirects.insert_or_assign(std::move(path), State::Redirect{std::move(to), status});
}

void TestBackend::set_gzip(bool on) {
  std::lock_guard lock(state_->mutex);
  state_->gzip = on;
}

void TestBackend::stall_body(std::string path, std::size_t bytes) {
  std::lock_guard lock(state_->mutex);
  state_->body_stalls.insert_or_assign(std::move(path), bytes);
}

void TestBackend::stall_headers(std::string path) {
  std::lock_guard lock(state_->mutex);
  state_->header_stalls.insert(std::move(path));
}

void TestBackend::cut_off(std::string path, std::size_t bytes) {
  std::lock_guard lock(state_->mutex);
  state_->cut_offs.insert_or_assign(std::move(path), bytes);
}

// Leaves the data, the gate and the counters as they are.
void TestBackend::clear_faults() {
  std::lock_guard lock(state_->mutex);
  state_->answers.clear();
  state_->redirects.clear();
  state_->body_stalls.clear();
  state_->cut_offs.clear();
  state_->header_stalls.clear();
  state_->gzip = false;
}

void TestBackend::hold_files(std::size_t bytes) {
  std::lock_guard lock(state_->mutex);
  // Applies only to answers that start after this call, since each reads gate_bytes once when it
  // begins.
  state_->gate_bytes = bytes;
}

void TestBackend::open_files() {
  {
    std::lock_guard lock(state_->mutex);
    // Clearing gate_bytes lets later answers pass, and bumping gate_openings releases those
    // already waiting. Waiters are notified after the lock is released.
    state_->gate_bytes.reset();
    ++state_->gate_openings;
  }
  state_->changed.notify_all();
}

std::size_t TestBackend::held() const {
  std::lock_guard lock(state_->mutex);
  return state_->held;
}

bool TestBackend::wait_until_held(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  // wait_for returns the predicate's value when time runs out, so false means fewer than `count`
  // were held at the end.
  return state_->changed.wait_for(lock, limit, [&] { return state_->held >= count; });
}

std::size_t TestBackend::connections() const {
  return state_->connections.load();
}

std::vector<RecordedRequest> TestBackend::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

std::vector<RecordedRequest> TestBackend::requests_to(std::string_view path) const {
  std::vector<RecordedRequest> matching;
  std::lock_guard lock(state_->mutex);
  for (const RecordedRequest& request : state_->requests) {
    // The query is cut from the recorded target before comparing, so "/api/news?limit=2" matches
    // "/api/news".
    if (std::string_view(request.target).substr(0, request.target.find('?')) == path) {
      matching.push_back(request);
    }
  }
  return matching;
}

std::size_t TestBackend::max_in_flight() const {
  std::lock_guard lock(state_->mutex);
  return state_->max_in_flight;
}

std::size_t TestBackend::gzip_answers() const {
  std::lock_guard lock(state_->mutex);
  return state_->gzip_answers;
}

void TestBackend::reset_counters() {
  std::lock_guard lock(state_->mutex);
  state_->requests.clear();
  // max_in_flight restarts at the current in_flight, so requests still running count toward the
  // next maximum.
  state_->max_in_flight = state_->in_flight;
  state_->gzip_answers = 0;
  state_->connections = 0;
}

void TestBackend::on_request(std::function<void(const RecordedRequest&, int status)> observer) {
  std::lock_guard lock(state_->mutex);
  // Replaces any earlier observer; each request reports to whichever observer is set when it
  // finishes.
  state_->observer = std::move(observer);
}

// Waits for `count` held answers, 30 s by default. Only if they came and a moment is given does it
// wait up to `moment` more for one extra. The gate opens either way. held_ is declared before
// thread_, so it exists before the thread writes it.
GateOpener::GateOpener(TestBackend& backend, std::size_t count, std::chrono::milliseconds moment)
    : thread_([this, &backend, count, moment] {
        if (backend.wait_until_held(count) && moment.count() > 0)
          backend.wait_until_held(count + 1, moment);
        held_ = backend.held();
        backend.open_files();
      }) {}

std::size_t GateOpener::held_at_opening() {
  // Joining makes held_ safe to read. Later calls find the thread already joined and return the
  // same number.
  if (thread_.joinable())
    thread_.join();
  return held_;
}

}  // namespace dorva::testing
