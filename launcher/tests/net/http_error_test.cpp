/*
 * Checks describe_http_error, which turns a failed request into the text a player sees. For a
 * failure status, a body that is one JSON object whose "error" member is a string gives that
 * string. Any other body gives "Server error (N)", and so does a body that breaks off. A gzip body
 * is inflated before it is read. A transport failure is wrapped as "Cannot reach the server
 * (...)".
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "net/http.h"
#include "support/test_backend.h"

namespace dorva {
namespace {

using testing::Answer;
using testing::TestBackend;

class DescribeHttpErrorTest : public ::testing::Test {
 protected:
  // A request that succeeds returns an "(answer N)" marker, so a case that should have failed
  // shows its status in the assertion message.
  std::string describe(const std::string& path) {
    HttpRequest request;
    request.url = backend.base_url() + path;
    auto sent = agent.send(request);
    if (sent)
      return "(answer " + std::to_string(sent->status) + ")";
    return describe_http_error(sent.error());
  }

  TestBackend backend;
  HttpAgent agent;
};

TEST_F(DescribeHttpErrorTest, FailureStatusGivesTheErrorStringOrTheStatus) {
  struct Case {
    int status;
    std::string body;
    std::string text;
  };
  // Whitespace around the JSON is allowed, a repeated key keeps its last value, escapes come out
  // as UTF-8, and an empty string stays empty. A non-string value, a missing key, a non-object,
  // trailing text or a cut string all fall back to the status.
  const Case cases[] = {
      {401, R"({"error":"Wrong account or password."})", "Wrong account or password."},
      {500, R"({"code":7,"error":"Down for \"maintenance\" \u00e9"})",
       "Down for \"maintenance\" \xc3\xa9"},
      {403, R"({"error":""})", ""},
      {403, " {\"error\" : \"spaced\"}\r\n\t ", "spaced"},
      {401, R"({"error":"first","error":"last"})", "last"},
      {401, R"({"error":401})", "Server error (401)"},
      {400, R"({"error":null})", "Server error (400)"},
      {400, R"({"error":true})", "Server error (400)"},
      {400, R"({"error":["a"]})", "Server error (400)"},
      {400, R"({"error":{"text":"a"}})", "Server error (400)"},
      {404, R"({"message":"Not here"})", "Server error (404)"},
      {404, R"(["error"])", "Server error (404)"},
      {404, R"("error")", "Server error (404)"},
      {502, "<html>Bad gateway</html>", "Server error (502)"},
      {503, "", "Server error (503)"},
      {409, R"({"error":"trailing"} x)", "Server error (409)"},
      {409, R"({"error":"cut)", "Server error (409)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // Each case replaces the answer on the same path, so only one answer is set at a time.
    backend.set_answer("/x", Answer::of(c.status, c.body));
    EXPECT_EQ(describe("/x"), c.text);
  }
}

TEST_F(DescribeHttpErrorTest, GzipFailureBodyIsUndoneFirst) {
  backend.set_gzip(true);
  backend.set_answer("/x", Answer::of(401, R"({"error":"Token expired."})"));
  EXPECT_EQ(describe("/x"), "Token expired.");
  EXPECT_EQ(backend.gzip_answers(), 1u);
}

TEST_F(DescribeHttpErrorTest, BodyThatBreaksOffGivesTheStatus) {
  backend.set_answer("/x", Answer::of(500, R"({"error":"a long explanation of the fault"})"));
  // The body is cut after 12 bytes, before the error string ends, so nothing can be decoded and
  // only the status remains.
  backend.cut_off("/x", 12);
  EXPECT_EQ(describe("/x"), "Server error (500)");
}

TEST(DescribeTransportFailureTest, WrapsTheDescription) {
  // Built directly, with no network involved, to test only the wrapping.
  HttpFailure failure = TransportFailure{"http://host/api: Could not resolve host: host"};
  EXPECT_EQ(describe_http_error(failure),
            "Cannot reach the server (http://host/api: Could not resolve host: host)");
}

}  // namespace
}  // namespace dorva
