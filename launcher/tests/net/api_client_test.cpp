/*
 * Exercises ApiClient against a local TestBackend. It covers how a base address becomes request
 * URLs, which requests carry the bearer header, the JSON bodies it posts, how login and refresh
 * keep, replace or clear the access token, decoding and transport failures, gzip, redirects,
 * certificates and use from several threads. The fixture seeds the backend with one account, one
 * world and one news post, and builds a client on the backend's base URL. Tests then read back
 * what the backend recorded, while bearer_of reads the client's token without any network call.
 */
#include "net/api_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "support/test_backend.h"

namespace dorva {
namespace {

using testing::Answer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::RecordedRequest;
using ::testing::StartsWith;
using testing::TestBackend;

TEST(ApiClientUrlTest, BaseIsNormalised) {
  struct Case {
    std::string base;
    std::string url;  // of "/api/worlds"
  };
  const Case cases[] = {
      {" \t example.org//  ", "https://example.org/api/worlds"},
      {"https://example.org", "https://example.org/api/worlds"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/api/worlds"},
      {"HTTPS://example.org", "https://HTTPS://example.org/api/worlds"},
      {"Http://example.org", "https://Http://example.org/api/worlds"},
      {"ftp://example.org", "https://ftp://example.org/api/worlds"},
      {"https:/example.org", "https://https:/example.org/api/worlds"},
      {"example.org/game/", "https://example.org/game/api/worlds"},
      {"https://example.org/game", "https://example.org/game/api/worlds"},
      // U+00A0, U+2003 and U+3000 are Unicode white space; U+200B is not.
      {"\u00a0\u2003example.org/\u3000", "https://example.org/api/worlds"},
      {"\u200bexample.org", "https://\u200bexample.org/api/worlds"},
      {" \t/// \n", "/api/worlds"},
      // Only the ends are trimmed: a blank between slashes stays.
      {"/ //", "https:/// /api/worlds"},
      {"", "/api/worlds"},
  };
  for (const Case& c : cases) {
    // The trace names the failing base, since the loop runs many cases under one test.
    SCOPED_TRACE(c.base);
    EXPECT_EQ(ApiClient::create(c.base)->url("/api/worlds"), c.url);
  }
}

TEST(ApiClientUrlTest, PathIsAppendedAsItStands) {
  auto api = ApiClient::create("https://example.org/");
  EXPECT_EQ(api->url("/api/news?kind=news&limit=10"),
            "https://example.org/api/news?kind=news&limit=10");
  // The path is neither encoded nor decoded: the space and "%41" reach the URL unchanged.
  EXPECT_EQ(api->url("/a b/%41"), "https://example.org/a b/%41");
}

// The "Authorization" value that `api` puts on a request, or nothing.
std::optional<std::string> bearer_of(const ApiClient& api) {
  // authorize on an empty request shows the stored access token without a network call. No header
  // added means no token is held.
  HttpRequest request;
  api.authorize(request);
  if (request.headers.empty())
    return std::nullopt;
  EXPECT_EQ(request.headers.size(), 1u);
  EXPECT_EQ(request.headers[0].first, "Authorization");
  return request.headers[0].second;
}

class ApiClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend.add_account("correct horse", testing::sample_profile("ana"));
    // The world id "7" is the one the ticket tests ask for.
    backend.set_worlds({{"7", "Aldermoor", "EU", "Standard", false, "", 2000, 10, true}});
    backend.set_news({{"Hello", "First post", 1}});
  }

  // The one request that reached `path`.
  RecordedRequest only_request(std::string_view path) const {
    // On duplicates the latest request is returned after the failed expectation. With none, a
    // default request is returned, so later checks fail instead of the test crashing.
    auto seen = backend.requests_to(path);
    EXPECT_EQ(seen.size(), 1u) << path;
    return seen.empty() ? RecordedRequest{} : seen.back();
  }

  TestBackend backend;
  std::shared_ptr<ApiClient> api = ApiClient::create(backend.base_url());
};

// The order matters: account and ticket need the access token that login stores. Calling account
// again after refresh shows that the refreshed token works. manifest fails because SetUp publishes
// no build.
TEST_F(ApiClientTest, SignInThenEveryEndpoint) {
  auto refresh_token = api->login("ana", "correct horse");
  ASSERT_TRUE(refresh_token) << refresh_token.error();
  auto profile = api->account();
  ASSERT_TRUE(profile) << profile.error();
  EXPECT_EQ(*profile, testing::sample_profile("ana"));
  auto worlds = api->worlds();
  ASSERT_TRUE(worlds) << worlds.error();
  ASSERT_EQ(worlds->size(), 1u);
  EXPECT_EQ((*worlds)[0].name, "Aldermoor");
  auto news = api->news();
  ASSERT_TRUE(news) << news.error();
  EXPECT_THAT(*news, ElementsAre(NewsPost{"Hello", "First post", 1}));
  auto ticket = api->ticket("7");
  ASSERT_TRUE(ticket) << ticket.error();
  EXPECT_EQ(ticket->host, "127.0.0.1");
  EXPECT_EQ(ticket->port, 7000);
  EXPECT_THAT(ticket->ticket, StartsWith("ticket-"));
  EXPECT_TRUE(api->refresh(*refresh_token)) << "refresh";
  EXPECT_TRUE(api->account()) << "account after refresh";
  EXPECT_EQ(api->manifest().error(), "No build published.");
}

// The recorded list fixes both path and method per call. The news and manifest query strings are
// part of the target the client builds.
TEST_F(ApiClientTest, RequestsGoToTheirExactPathsWithTheirMethods) {
  ASSERT_TRUE(api->login("ana", "correct horse"));
  (void)api->account();
  (void)api->news();
  (void)api->worlds();
  (void)api->ticket("7");
  (void)api->manifest();
  std::vector<std::string> seen;
  for (const RecordedRequest& request : backend.requests()) {
    seen.push_back(request.method + " " + request.target);
  }
  EXPECT_THAT(seen,
              ElementsAre("POST /api/auth/login", "GET /api/account",
                          "GET /api/news?kind=news&limit=10", "GET /api/worlds",
                          "POST /api/game/ticket", "GET /api/client/manifest?platform=linux"));
}

// Before login, account and ticket fail with "Not signed in.", and anything that did reach the
// backend carried no header.
TEST_F(ApiClientTest, BearerGoesOnlyWithAccountAndTicket) {
  // Without a token, not even account and ticket carry the header.
  EXPECT_EQ(api->account().error(), "Not signed in.");
  EXPECT_EQ(api->ticket("7").error(), "Not signed in.");
  for (const RecordedRequest& request : backend.requests()) {
    EXPECT_EQ(request.header_count("Authorization"), 0u) << request.target;
  }

  // The counters are cleared so that the loop below sees only requests made after the first phase.
  backend.reset_counters();
  auto refresh_token = api->login("ana", "correct horse");
  ASSERT_TRUE(refresh_token);
  const std::string bearer = "Bearer " + backend.last_access_token();
  (void)api->account();
  (void)api->ticket("7");
  (void)api->news();
  (void)api->worlds();
  (void)api->manifest();
  (void)api->refresh(*refresh_token);
  (void)api->login("ana", "correct horse");
  // login and refresh run while a token is held, and they still carry no header.
  for (const RecordedRequest& request : backend.requests()) {
    const bool bearer_expected =
        request.target == "/api/account" || request.target == "/api/game/ticket";
    SCOPED_TRACE(request.target);
    EXPECT_EQ(request.header_count("Authorization"), bearer_expected ? 1u : 0u);
    if (bearer_expected) {
      EXPECT_EQ(request.header("Authorization"), bearer);
    }
  }
}

TEST_F(ApiClientTest, PostBodiesAreCompactJsonInKeyOrder) {
  (void)api->login("ana", "  pa\"ss\\word\n ");
  const RecordedRequest login = only_request("/api/auth/login");
  EXPECT_EQ(login.body, R"({"account":"ana","password":"  pa\"ss\\word\n ","source":"launcher"})");
  EXPECT_EQ(login.header("Content-Type"), "application/json");
  EXPECT_EQ(login.header_count("Content-Type"), 1u);

  (void)api->refresh("r/1 é");
  EXPECT_EQ(only_request("/api/auth/refresh").body, "{\"refresh_token\":\"r/1 \u00e9\"}");

  (void)api->ticket("7");
  const RecordedRequest ticket = only_request("/api/game/ticket");
  EXPECT_EQ(ticket.body, R"({"world_id":"7"})");
  EXPECT_EQ(ticket.header("Content-Type"), "application/json");
}

// Worked from the cases: a string access_token replaces the token even when the answer is
// malformed ("Bearer A"). A missing, null or non-string access_token clears it, yet a string
// refresh_token still makes login succeed. A non-object answer fails and clears it. Empty strings
// are kept, so the header becomes "Bearer ".
TEST_F(ApiClientTest, LoginKeepsTheAccessTokenByTheAnswer) {
  struct Case {
    std::string answer;
    std::expected<std::string, std::string> result;
    std::optional<std::string> bearer;  // of the next account request
  };
  const std::string malformed = "Malformed login response.";
  const Case cases[] = {
      {R"({"access_token":"A","refresh_token":"R","extra":[1,{}]})", "R", "Bearer A"},
      {R"({"access_token":"A"})", std::unexpected(malformed), "Bearer A"},
      {R"({"access_token":"A","refresh_token":null})", std::unexpected(malformed), "Bearer A"},
      {R"({"access_token":null,"refresh_token":"R"})", "R", std::nullopt},
      {R"({"refresh_token":"R"})", "R", std::nullopt},
      {R"({"access_token":5,"refresh_token":"R"})", "R", std::nullopt},
      {R"({"access_token":"","refresh_token":""})", "", "Bearer "},
      {R"(["A","R"])", std::unexpected(malformed), std::nullopt},
      {R"("A")", std::unexpected(malformed), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    auto client = ApiClient::create(backend.base_url());
    backend.set_answer("/api/auth/login",
                       Answer::of(200, R"({"access_token":"OLD","refresh_token":"x"})"));
    // A first login with "OLD" makes sure a token is held, so each case shows a replacement or a
    // clearing rather than one never set.
    ASSERT_TRUE(client->login("ana", "pw"));
    backend.set_answer("/api/auth/login", Answer::of(200, c.answer));
    EXPECT_EQ(client->login("ana", "pw"), c.result);
    EXPECT_EQ(bearer_of(*client), c.bearer);
  }
}

// Error statuses and unreadable JSON keep the token from the earlier successful login. A valid
// object followed by stray characters is rejected whole, so "NEW" is not taken.
TEST_F(ApiClientTest, FailedSignInLeavesTheTokenAlone) {
  struct Case {
    Answer answer;
    std::string error_start;
  };
  const Case cases[] = {
      {Answer::of(401, R"({"error":"Wrong password."})"), "Wrong password."},
      {Answer::of(500, "oops"), "Server error (500)"},
      {Answer::of(200, "oops"), "Failed to read JSON: "},
      {Answer::of(200, ""), "Failed to read JSON: "},
      {Answer::of(200, R"({"access_token":"NEW","refresh_token":"R"} x)"),
       "Failed to read JSON: trailing characters at line 1 column 44"},
  };
  ASSERT_TRUE(api->login("ana", "correct horse"));
  const std::string held = "Bearer " + backend.last_access_token();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.body);
    backend.set_answer("/api/auth/login", c.answer);
    // Both endpoints get the same answer, so each case checks login and refresh against one fault.
    backend.set_answer("/api/auth/refresh", c.answer);
    EXPECT_THAT(api->login("ana", "pw").error(), StartsWith(c.error_start));
    EXPECT_THAT(api->refresh("r").error(), StartsWith(c.error_start));
    EXPECT_EQ(bearer_of(*api), held);
  }
}

// Every answer here is a 200, so refresh reports success even for {} or []. The token is replaced
// by a string access_token and cleared otherwise.
TEST_F(ApiClientTest, RefreshReplacesOrClearsTheToken) {
  struct Case {
    std::string answer;
    std::optional<std::string> bearer;
  };
  const Case cases[] = {
      {R"({"access_token":"N","refresh_token":"other"})", "Bearer N"},
      {R"({"access_token":""})", "Bearer "},
      {R"({})", std::nullopt},
      {R"({"access_token":false})", std::nullopt},
      {R"([])", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Logging in at each turn restores a token, so a clearing in the case is visible.
    ASSERT_TRUE(api->login("ana", "correct horse"));
    backend.set_answer("/api/auth/refresh", Answer::of(200, c.answer));
    EXPECT_TRUE(api->refresh("R0"));
    EXPECT_EQ(bearer_of(*api), c.bearer);
  }
}

TEST_F(ApiClientTest, RefreshWithTheBackendsOwnTokens) {
  auto refresh_token = api->login("ana", "correct horse");
  ASSERT_TRUE(refresh_token);
  auto fresh = ApiClient::create(backend.base_url());
  // A client that never logged in becomes signed in through refresh alone, using the token the
  // backend issued to another client.
  ASSERT_TRUE(fresh->refresh(*refresh_token));
  EXPECT_EQ(fresh->account()->account, "ana");
  EXPECT_EQ(fresh->refresh("forged").error(), "Your session has expired. Please sign in again.");
  EXPECT_EQ(api->login("ana", "wrong").error(), "Wrong account name or password.");
}

TEST_F(ApiClientTest, EmptyListsAreAnswers) {
  backend.set_worlds({});
  backend.set_news({});
  // An empty list is a successful value, not an error.
  EXPECT_EQ(api->worlds(), std::vector<WorldInfo>{});
  EXPECT_EQ(api->news(), std::vector<NewsPost>{});
}

// Trailing white space, \r\n\t included, is accepted, while any other trailing text is rejected
// with the line and column of the fault.
TEST_F(ApiClientTest, AnswerDecodingFaults) {
  struct Case {
    std::string body;
    std::expected<std::vector<WorldInfo>, std::string> result;
  };
  const Case cases[] = {
      {"{\"worlds\":[]}\n \r\n\t ", std::vector<WorldInfo>{}},
      {"{\"worlds\":[]} x",
       std::unexpected("Failed to read JSON: trailing characters at line 1 column 15")},
      {"", std::unexpected("Failed to read JSON: EOF while parsing a value at line 1 column 1")},
      {"null",
       std::unexpected(
           "Failed to read JSON: invalid type: null, expected struct W at line 1 column 1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    backend.set_answer("/api/worlds", Answer::of(200, c.body));
    EXPECT_EQ(api->worlds(), c.result);
  }
}

TEST_F(ApiClientTest, GzipAnswersDecode) {
  backend.set_gzip(true);
  auto news = api->news();
  ASSERT_TRUE(news) << news.error();
  EXPECT_EQ(news->size(), 1u);
  // A count of one confirms the answer really was compressed, so the client's decoding was
  // exercised.
  EXPECT_EQ(backend.gzip_answers(), 1u);
}

TEST_F(ApiClientTest, BuildListIsDecodedAndNeverCarriesTheBearer) {
  Manifest manifest{"1.2.0", "/build/", {{"data/a.pak", std::string(64, 'a'), 12}}, "2.0", "ff"};
  backend.set_manifest(manifest);
  ASSERT_TRUE(api->login("ana", "correct horse"));
  // The manifest comes back equal while signed in, yet without the bearer header.
  EXPECT_EQ(api->manifest(), manifest);
  EXPECT_EQ(only_request("/api/client/manifest").header_count("Authorization"), 0u);
}

TEST_F(ApiClientTest, BodyThatBreaksOffInsideTheJson) {
  backend.cut_off("/api/worlds", 40);
  auto worlds = api->worlds();
  ASSERT_FALSE(worlds);
  // A body that breaks off names the full URL after the JSON prefix. A complete but malformed
  // body, as in AnswerDecodingFaults, does not.
  EXPECT_THAT(worlds.error(), StartsWith("Failed to read JSON: " + api->url("/api/worlds") + ": "));
}

// On a 307 the client follows to the new path, but sends the bearer only to the original one.
TEST_F(ApiClientTest, RedirectedAccountRequestDropsTheBearer) {
  ASSERT_TRUE(api->login("ana", "correct horse"));
  backend.set_redirect("/api/account", "/api/account2", 307);
  backend.set_answer("/api/account2", Answer::of(200, R"({"account":"moved","email_verified":true,
      "status":"s","game_access":false})"));
  auto profile = api->account();
  ASSERT_TRUE(profile) << profile.error();
  EXPECT_EQ(profile->account, "moved");
  EXPECT_EQ(only_request("/api/account").header_count("Authorization"), 1u);
  EXPECT_EQ(only_request("/api/account2").header_count("Authorization"), 0u);
}

TEST(ApiClientFailureTest, RefusedConnectionCannotReachTheServer) {
  std::string base;
  {
    // The backend is destroyed at the end of this block, so the base URL points at a server no
    // longer listening.
    TestBackend gone;
    base = gone.base_url();
  }
  auto api = ApiClient::create(base);
  EXPECT_THAT(api->worlds().error(),
              StartsWith("Cannot reach the server (" + base + "/api/worlds: "));
  EXPECT_THAT(api->login("a", "b").error(), StartsWith("Cannot reach the server ("));
}

TEST(ApiClientFailureTest, StalledAnswerGivesTheTimeoutAlone) {
  TestBackend backend;
  backend.set_worlds({{"1", "A", "EU", "S", false, "", 1, 1, true}});
  backend.stall_body("/api/worlds", 20);
  AgentOptions options;
  // Long enough for the headers to arrive on a loaded machine: only the stall can use it up.
  options.read_timeout = std::chrono::seconds(5);
  auto api = ApiClient::create(backend.base_url(), options);
  // The error is the URL plus the timeout text alone, with no "Cannot reach the server" prefix as
  // a refused connection has.
  EXPECT_EQ(api->worlds().error(),
            backend.base_url() + "/api/worlds: Timeout was reached (no data received for 5 s)");
}

TEST(ApiClientFailureTest, CertificatesAreChecked) {
  TestBackend backend(testing::BackendOptions{true, 0});
  backend.set_worlds({});
  // With default trust, the backend's certificate is rejected, and the error mentions it.
  auto untrusting = ApiClient::create(backend.base_url());
  EXPECT_THAT(untrusting->worlds().error(), StartsWith("Cannot reach the server ("));
  EXPECT_THAT(untrusting->worlds().error(), HasSubstr("certificate"));

  AgentOptions options;
  // Adding the backend's CA file makes the same request succeed.
  options.extra_ca_file = backend.ca_file().string();
  auto trusting = ApiClient::create(backend.base_url(), options);
  EXPECT_EQ(trusting->worlds(), std::vector<WorldInfo>{});
}

TEST_F(ApiClientTest, ThreadsShareTheClientAndItsConnections) {
  constexpr int kThreads = 6;
  // The latch holds every thread until all six arrive, so the calls overlap. Thread 0 logs in,
  // thread 1 reads the account, and its result goes unchecked because it may run before any login.
  // The rest read worlds.
  std::latch start(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        for (int i = 0; i < 10; ++i) {
          if (t == 0) {
            EXPECT_TRUE(api->login("ana", "correct horse"));
          } else if (t == 1) {
            (void)api->account();
          } else {
            EXPECT_TRUE(api->worlds());
          }
        }
      });
    }
  }
  // Sixty requests over at most six connections shows that connections are reused rather than
  // opened per request. The jthreads join when the block ends, so these counts are final.
  EXPECT_LE(backend.connections(), static_cast<std::size_t>(kThreads));
  EXPECT_EQ(backend.requests().size(), kThreads * 10u);
}

}  // namespace
}  // namespace dorva
