/*
 * Runs HttpAgent against an in-process TestBackend and checks what the agent gives back. A status
 * of 400 or more becomes a StatusFailure that still carries its body. A lower status becomes an
 * answer whose body is read through ByteSource::read until it returns 0. Transport and read errors
 * begin with the URL. Further tests cover gzip, redirects, certificate trust, read timeouts and
 * proxy variables. They also count connection reuse through backend.connections(), which rises
 * only when the agent opens a new connection.
 */
#include "net/http.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_backend.h"

namespace dorva {
namespace {

using testing::Answer;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::TestBackend;

// Reads `body` to its end through a buffer of `chunk` bytes.
std::expected<std::string, ReadError> read_all(ByteSource& body, std::size_t chunk = 4096) {
  // Reads until read returns 0, which marks the end, or fails; on failure the text read so far is
  // dropped and only the error comes back.
  std::string all;
  std::vector<char> buffer(chunk);
  while (true) {
    auto n = body.read(buffer);
    if (!n)
      return std::unexpected(n.error());
    if (*n == 0)
      return all;
    all.append(buffer.data(), *n);
  }
}

// Letters only, so mismatches are easy to read: i=0 gives 'a', i=1 gives 'h', i=4 gives (28 % 26)
// = 2, which is 'c'.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return bytes;
}

HttpRequest get(std::string url) {
  HttpRequest request;
  request.url = std::move(url);
  return request;
}

// Renders any outcome for an assertion message: an answer as "(answer N)", a transport failure as
// its description, a status failure as "(status N)".
std::string transport_error(const std::expected<HttpAnswer, HttpFailure>& sent) {
  if (sent)
    return "(answer " + std::to_string(sent->status) + ")";
  if (auto* failure = std::get_if<TransportFailure>(&sent.error()))
    return failure->description;
  return "(status " + std::to_string(std::get<StatusFailure>(sent.error()).status) + ")";
}

class HttpTest : public ::testing::Test {
 protected:
  std::string url(std::string_view path) const { return backend.base_url() + std::string(path); }

  TestBackend backend;
  HttpAgent agent;
  dorva::testing::TempDir dir;
};

TEST_F(HttpTest, StatusesBelow400AreAnswersAndTheRestFailures) {
  struct Case {
    int status;
    bool answer;
  };
  for (const Case c : {Case{200, true}, Case{204, true}, Case{304, true}, Case{399, true},
                       Case{400, false}, Case{401, false}, Case{404, false}, Case{503, false}}) {
    SCOPED_TRACE(c.status);
    // 204 and 304 answers carry no body in HTTP, so they are given an empty one.
    const std::string body =
        c.status == 204 || c.status == 304 ? "" : "body " + std::to_string(c.status);
    backend.set_answer("/x", Answer::of(c.status, body));
    auto sent = agent.send(get(url("/x")));
    ASSERT_EQ(sent.has_value(), c.answer);
    if (c.answer) {
      EXPECT_EQ(sent->status, c.status);
      EXPECT_EQ(read_all(*sent->body), body);
    } else {
      auto& failure = std::get<StatusFailure>(sent.error());
      EXPECT_EQ(failure.status, c.status);
      EXPECT_EQ(read_all(*failure.body), body);
    }
  }
}

TEST_F(HttpTest, BodyStreamsWholeThroughAnyBufferSize) {
  const std::string large = pattern(3 * 1024 * 1024 + 17);
  dorva::testing::write_file(dir / "large.bin", large);
  dorva::testing::write_file(dir / "small.bin", "tiny");
  backend.serve_folder("/files", dir.path());
  // The large file is 3 MiB plus 17 bytes, so with every chunk size tried here the last read is a
  // short one.
  for (const std::size_t chunk : {1uz, 1000uz, 65536uz, 1uz << 20}) {
    SCOPED_TRACE(chunk);
    auto small = agent.send(get(url("/files/small.bin")));
    ASSERT_TRUE(small) << transport_error(small);
    EXPECT_EQ(read_all(*small->body, chunk), "tiny");
    if (chunk == 1)
      continue;  // 3 MiB one byte at a time is slow and shows nothing more
    auto answer = agent.send(get(url("/files/large.bin")));
    ASSERT_TRUE(answer) << transport_error(answer);
    auto got = read_all(*answer->body, chunk);
    ASSERT_TRUE(got) << got.error().description;
    EXPECT_TRUE(*got == large) << "got " << got->size() << " bytes";
  }
  // Every body was read to its end, so each request could reuse the one connection.
  EXPECT_EQ(backend.connections(), 1u);
}

TEST_F(HttpTest, EndOfBodyIsRepeatedOnFurtherReads) {
  backend.set_answer("/x", Answer::of(200, "abc"));
  auto answer = agent.send(get(url("/x")));
  ASSERT_TRUE(answer);
  EXPECT_EQ(read_all(*answer->body), "abc");
  char buffer[8];
  // Once the end has been reached, further reads return 0 again rather than an error.
  EXPECT_EQ(answer->body->read(buffer), 0u);
}

// Only 1,000 of the 8 MiB body are read before the answer is dropped at the end of the block.
TEST_F(HttpTest, DroppingABodyEarlyAbortsOnlyThatTransfer) {
  dorva::testing::write_file(dir / "large.bin", pattern(8 * 1024 * 1024));
  backend.serve_folder("/files", dir.path());
  {
    auto answer = agent.send(get(url("/files/large.bin")));
    ASSERT_TRUE(answer);
    char buffer[1000];
    ASSERT_TRUE(answer->body->read(buffer));
  }
  backend.set_answer("/next", Answer::of(200, "next"));
  auto next = agent.send(get(url("/next")));
  ASSERT_TRUE(next) << transport_error(next);
  EXPECT_EQ(read_all(*next->body), "next");
  // The aborted connection was closed rather than reused mid-body.
  EXPECT_EQ(backend.connections(), 2u);
}

TEST_F(HttpTest, PostSendsMethodHeadersAndBodyAsGiven) {
  HttpRequest request;
  request.method = "POST";
  request.url = url("/api/echo");
  request.headers = {{"Content-Type", "application/json"}, {"X-Extra", "1"}};
  request.body = R"({"a":" b "})";
  // The backend has no /api/echo, so the answer is 404, but the request is still recorded for the
  // checks below.
  ASSERT_TRUE(agent.send(request).has_value() == false);  // 404: no such endpoint
  const auto seen = backend.requests_to("/api/echo");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].body, R"({"a":" b "})");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
  EXPECT_EQ(seen[0].header("X-Extra"), "1");
  // No Expect header is sent, so the body goes out without the client waiting for a 100 Continue.
  EXPECT_EQ(seen[0].header_count("Expect"), 0u);
  EXPECT_EQ(seen[0].header("Accept-Encoding"), "gzip");
  EXPECT_THAT(seen[0].header("User-Agent").value_or(""), StartsWith("dorvantelm-launcher"));
}

TEST_F(HttpTest, GzipAnswersAreUndone) {
  backend.set_gzip(true);
  // Small, and large enough that one network read inflates to many chunks.
  for (const std::size_t size : {5000uz, 4uz << 20}) {
    SCOPED_TRACE(size);
    // The JSON-shaped text ends in a long run of spaces, which compresses well: at 4 MiB, one
    // network read inflates to far more than one 1,000-byte chunk.
    const std::string text = R"({"worlds":[)" + pattern(size) + std::string(size, ' ') + "]}";
    backend.set_answer("/api/worlds", Answer::of(200, text));
    auto answer = agent.send(get(url("/api/worlds")));
    ASSERT_TRUE(answer);
    auto got = read_all(*answer->body, 1000);
    ASSERT_TRUE(got) << got.error().description;
    EXPECT_TRUE(*got == text) << "got " << got->size() << " bytes";
  }
  // Both answers came gzipped, and both went over the one connection.
  EXPECT_EQ(backend.gzip_answers(), 2u);
  EXPECT_EQ(backend.connections(), 1u);
}

TEST_F(HttpTest, RefusedConnectionIsATransportFailureNamingTheUrl) {
  // A port that was just free: bound, then released.
  std::string refused;
  {
    TestBackend gone;
    refused = gone.base_url() + "/api/worlds";
  }
  auto sent = agent.send(get(refused));
  ASSERT_FALSE(sent);
  const std::string description = transport_error(sent);
  EXPECT_THAT(description, StartsWith(refused + ": "));
  EXPECT_THAT(description, HasSubstr("onnect"));
}

TEST_F(HttpTest, UnusableUrlsAreTransportFailures) {
  // A URL with no scheme, an unsupported scheme, and a scheme with no host.
  for (const std::string bad : {"/api/worlds", "ftp://127.0.0.1/x", "http://"}) {
    SCOPED_TRACE(bad);
    auto sent = agent.send(get(bad));
    ASSERT_FALSE(sent);
    EXPECT_THAT(transport_error(sent), StartsWith(bad + ": "));
  }
}

TEST_F(HttpTest, ProxyVariablesAreIgnored) {
  backend.set_answer("/x", Answer::of(200, "direct"));
  // The proxy variables point at port 9 of the loopback, so a request sent through them would
  // fail; they are unset before any assertion, because a failing ASSERT returns at once and would
  // leave them set for later tests.
  for (const char* name : {"http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"}) {
    ::setenv(name, "http://127.0.0.1:9", 1);
  }
  auto answer = agent.send(get(url("/x")));
  for (const char* name : {"http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"}) {
    ::unsetenv(name);
  }
  ASSERT_TRUE(answer) << transport_error(answer);
  EXPECT_EQ(read_all(*answer->body), "direct");
}

TEST(HttpsTest, UntrustedCertificateFailsAndTrustedOneWorks) {
  // This backend serves HTTPS with a certificate that only its own ca_file() vouches for.
  TestBackend backend(testing::BackendOptions{true, 0});
  backend.set_answer("/x", Answer::of(200, "secure"));
  const std::string url = backend.base_url() + "/x";

  HttpAgent untrusting;
  auto refused = untrusting.send(get(url));
  ASSERT_FALSE(refused);
  EXPECT_THAT(transport_error(refused), StartsWith(url + ": "));
  EXPECT_THAT(transport_error(refused), HasSubstr("certificate"));

  AgentOptions options;
  options.extra_ca_file = backend.ca_file().string();
  HttpAgent trusting(options);
  // The certificate is accepted both for the address and for the name localhost.
  for (const std::string host : {"127.0.0.1", "localhost"}) {
    auto answer =
        trusting.send(get("https://" + host + ":" + std::to_string(backend.port()) + "/x"));
    ASSERT_TRUE(answer) << transport_error(answer);
    EXPECT_EQ(read_all(*answer->body), "secure");
  }
}

TEST(HttpsTest, MissingExtraCertificateFileFailsEveryRequest) {
  TestBackend backend;
  AgentOptions options;
  options.extra_ca_file = "/nonexistent/ca.pem";
  HttpAgent agent(options);
  auto sent = agent.send(get(backend.base_url() + "/x"));
  EXPECT_THAT(transport_error(sent), HasSubstr("/nonexistent/ca.pem"));
  // The missing CA file fails the request before it connects, so the backend records nothing.
  EXPECT_TRUE(backend.requests().empty());
}

TEST_F(HttpTest, RedirectsAreFollowedWithoutAuthorization) {
  struct Case {
    int status;
    std::string method_after;  // for a POST
  };
  // 301, 302 and 303 turn a POST into a GET without a body, while 307 and 308 keep the method and
  // body. Authorization is dropped on every hop; other headers are kept.
  for (const Case& c : {Case{301, "GET"}, Case{302, "GET"}, Case{303, "GET"}, Case{307, "POST"},
                        Case{308, "POST"}}) {
    SCOPED_TRACE(c.status);
    backend.set_redirect("/old", "/new", c.status);
    backend.set_answer("/new", Answer::of(200, "moved"));
    for (const std::string method : {"GET", "POST"}) {
      HttpRequest request = get(url("/old"));
      request.method = method;
      request.body = method == "POST" ? "payload" : "";
      request.headers = {{"Authorization", "Bearer secret"}, {"X-Kept", "yes"}};
      auto answer = agent.send(request);
      ASSERT_TRUE(answer) << transport_error(answer);
      EXPECT_EQ(read_all(*answer->body), "moved");
      const auto hop = backend.requests_to("/new").back();
      EXPECT_EQ(hop.header_count("Authorization"), 0u);
      EXPECT_EQ(hop.header("X-Kept"), "yes");
      EXPECT_EQ(hop.method, method == "GET" ? "GET" : c.method_after);
      EXPECT_EQ(hop.body, hop.method == "POST" ? "payload" : "");
      EXPECT_EQ(backend.requests_to("/old").back().header("Authorization"), "Bearer secret");
    }
  }
  // Every hop on the one host went over the same connection.
  EXPECT_EQ(backend.connections(), 1u);
}

// /r0 to /r5 takes five redirects, which are followed; adding /r5 to /r6 makes six, and the error
// names /r5, the URL that gave the redirect too many.
TEST_F(HttpTest, RedirectsStopAfterFive) {
  for (int i = 0; i < 5; ++i) {
    backend.set_redirect("/r" + std::to_string(i), "/r" + std::to_string(i + 1), 302);
  }
  backend.set_answer("/r5", Answer::of(200, "five"));
  auto five = agent.send(get(url("/r0")));
  ASSERT_TRUE(five) << transport_error(five);
  EXPECT_EQ(read_all(*five->body), "five");

  backend.set_redirect("/r5", "/r6", 302);
  backend.set_answer("/r6", Answer::of(200, "six"));
  auto six = agent.send(get(url("/r0")));
  ASSERT_FALSE(six);
  EXPECT_THAT(transport_error(six), StartsWith(url("/r5") + ": "));
  EXPECT_THAT(transport_error(six), HasSubstr("redirect"));
}

TEST_F(HttpTest, BodyThatBreaksOffIsAReadError) {
  backend.set_answer("/x", Answer::of(200, pattern(100000)));
  // The body is cut after 30,000 of its 100,000 bytes: the bytes before the cut arrive intact, and
  // the break is a read error, not a timeout.
  backend.cut_off("/x", 30000);
  auto answer = agent.send(get(url("/x")));
  ASSERT_TRUE(answer);
  std::string got;
  char buffer[4096];
  std::expected<std::size_t, ReadError> n;
  while ((n = answer->body->read(buffer)) && *n > 0)
    got.append(buffer, *n);
  ASSERT_FALSE(n);
  EXPECT_EQ(got, pattern(100000).substr(0, 30000));
  EXPECT_FALSE(n.error().timed_out);
  EXPECT_THAT(n.error().description, StartsWith(url("/x") + ": "));
}

TEST(HttpStallTest, StallsEndAfterTheReadTimeout) {
  TestBackend backend;
  AgentOptions options;
  // Long enough for the headers and first bytes to arrive on a loaded machine: only the stall
  // can use it up.
  options.read_timeout = std::chrono::seconds(5);
  HttpAgent agent(options);
  const std::string url = backend.base_url();

  backend.set_answer("/body", Answer::of(200, pattern(50000)));
  backend.stall_body("/body", 1000);
  auto answer = agent.send(get(url + "/body"));
  ASSERT_TRUE(answer);
  auto got = read_all(*answer->body);
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().timed_out);
  EXPECT_EQ(got.error().description, url + "/body: Timeout was reached (no data received for 5 s)");

  // A stall before the headers makes the send itself fail with the same timeout text.
  backend.stall_headers("/headers");
  auto sent = agent.send(get(url + "/headers"));
  ASSERT_FALSE(sent);
  EXPECT_EQ(transport_error(sent),
            url + "/headers: Timeout was reached (no data received for 5 s)");
}

// The backend's file gate, which the tests of overlapping downloads stand on: an answer waits
// there after its first bytes, a wait for one more answer than came says so, and opening the gate
// lets the body go on.
TEST_F(HttpTest, TheFileGateHoldsAFileUntilItOpens) {
  const std::string body = pattern(5000);
  dorva::testing::write_file(dir / "f.bin", body);
  backend.serve_folder("/files", dir.path());
  backend.hold_files(1000);
  auto answer = agent.send(get(url("/files/f.bin")));
  ASSERT_TRUE(answer) << transport_error(answer);
  std::string got(1000, '\0');
  // Reads exactly the 1,000 bytes that pass the gate; one more read would wait at the gate until
  // the read timeout.
  for (std::size_t n = 0; n < got.size();) {
    auto read = answer->body->read(std::span<char>(got).subspan(n));
    ASSERT_TRUE(read && *read > 0);
    n += *read;
  }
  EXPECT_EQ(got, body.substr(0, 1000));
  EXPECT_TRUE(backend.wait_until_held(1));
  // With only one answer held, waiting for two gives up after 100 ms and reports false.
  EXPECT_FALSE(backend.wait_until_held(2, std::chrono::milliseconds(100)));
  EXPECT_EQ(backend.held(), 1u);

  backend.open_files();
  auto rest = read_all(*answer->body);
  ASSERT_TRUE(rest) << rest.error().description;
  EXPECT_EQ(got + *rest, body);
  EXPECT_EQ(backend.held(), 0u);
  // Once the gate is open, later requests are not held.
  auto later = agent.send(get(url("/files/f.bin")));
  ASSERT_TRUE(later) << transport_error(later);
  EXPECT_EQ(read_all(*later->body), body);
}

// Holds `count` answers open at once, then reads them all: each needs a connection of its own.
void fetch_at_once(HttpAgent& agent, const std::string& url, int count) {
  // Each thread keeps its answer until all count threads have one, so count connections are open
  // at the same time; the jthreads join when the function returns.
  std::latch all_answered(count);
  std::vector<std::jthread> threads;
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([&] {
      auto answer = agent.send(get(url));
      all_answered.count_down();
      all_answered.wait();
      ASSERT_TRUE(answer) << transport_error(answer);
      EXPECT_EQ(read_all(*answer->body), "shared");
    });
  }
}

TEST_F(HttpTest, SequentialRequestsShareOneConnection) {
  backend.set_answer("/x", Answer::of(200, "shared"));
  for (int i = 0; i < 20; ++i) {
    auto answer = agent.send(get(url("/x")));
    ASSERT_TRUE(answer) << transport_error(answer);
    EXPECT_EQ(read_all(*answer->body), "shared");
  }
  EXPECT_EQ(backend.connections(), 1u);
}

TEST_F(HttpTest, ConcurrentRequestsReuseConnectionsAcrossThreads) {
  backend.set_answer("/x", Answer::of(200, "shared"));
  fetch_at_once(agent, url("/x"), 6);
  EXPECT_EQ(backend.connections(), 6u);
  fetch_at_once(agent, url("/x"), 6);
  // The second round reuses the six idle connections from the first and opens none.
  EXPECT_EQ(backend.connections(), 6u);
}

TEST_F(HttpTest, AtMostEightIdleConnectionsPerHostAreKept) {
  backend.set_answer("/x", Answer::of(200, "shared"));
  fetch_at_once(agent, url("/x"), 10);
  EXPECT_EQ(backend.connections(), 10u);
  fetch_at_once(agent, url("/x"), 10);
  // Ten connections were open at once, but only eight are kept idle afterwards, so the second
  // round opens two new ones: 10 + 2 = 12.
  EXPECT_EQ(backend.connections(), 12u);
}

}  // namespace
}  // namespace dorva
