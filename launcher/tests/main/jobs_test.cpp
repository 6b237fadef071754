// The lists job and the ticket job against the test backend, and the "Refresh" button that starts
// the lists job.
#include "main/jobs.h"

#include <gtest/gtest.h>

#include "main/signed_in_window.h"
#include "support/eventually.h"
#include "support/test_backend.h"

namespace dorva {
namespace {

using testing::Answer;
using testing::eventually;
using testing::sample_profile;
using testing::TestBackend;
using testing::world_of;

// The fixture's backend has one account, two worlds, one news item and a game server address, and
// the app is made against its base URL. Each test runs a job directly or through the app, then
// reads the events the job sends.
class Jobs : public ::testing::Test, protected testing::AppFixture {
 protected:
  Jobs() {
    // The password "s3cret" is the one sign_in() uses. The profile is the one the account answer
    // must carry in ListsComeAsWorldsNewsThenTheAccount.
    backend.add_account("s3cret", sample_profile("ana"));
    // Two worlds, so the lists test expects a size of 2 and the window test looks for both names.
    backend.set_worlds({world_of("eu-1", "Aldermoor"), world_of("us-1", "Brightwater")});
    backend.set_news({{"Welcome", "The gates are open.", 1}});
    backend.set_game_server("play.dorvantelm.example", 7777);
    make_app(backend.base_url());
  }
  // The client's idle connections close before the backend stops, so it need not wait for them.
  void TearDown() override { app.reset(); }

  // A fatal assertion in a helper returns only from the helper, so a failed login still lets the
  // calling test run on.
  void sign_in() { ASSERT_TRUE(app->api->login("ana", "s3cret")); }

  // The events of `count` finished jobs' worth, in arrival order.
  std::vector<AppEvent> events(std::size_t count) {
    std::vector<AppEvent> seen;
    // Collection stops early once next_event yields nothing. A job that sends fewer events then
    // gives a shorter vector, and the callers' kind or size checks report it.
    while (seen.size() < count) {
      auto event = next_event();
      if (!event)
        break;
      seen.push_back(std::move(*event));
    }
    return seen;
  }

  TestBackend backend;
};

// Reduces each event to its variant index, so a whole sequence of event kinds compares in one
// assertion.
std::vector<std::size_t> kinds(const std::vector<AppEvent>& events) {
  std::vector<std::size_t> out;
  for (const auto& e : events)
    out.push_back(e.value.index());
  return out;
}

// These must match the order of the alternatives in AppEvent's variant. If that order changes,
// every kinds() comparison here breaks.
constexpr std::size_t kWorlds = 3, kNews = 4, kProfile = 2;  // variant indices of AppEvent

TEST_F(Jobs, ListsComeAsWorldsNewsThenTheAccount) {
  sign_in();
  refresh_lists_job(app->api, app->events_tx);
  const auto seen = events(3);
  // The three events come in a fixed order: worlds, then news, then the account's profile.
  ASSERT_EQ(kinds(seen), (std::vector{kWorlds, kNews, kProfile}));
  EXPECT_EQ(std::get<AppEvent::WorldsLoaded>(seen[0].value).worlds.size(), 2u);
  EXPECT_EQ(std::get<AppEvent::NewsLoaded>(seen[1].value).news[0].title, "Welcome");
  EXPECT_EQ(std::get<AppEvent::ProfileLoaded>(seen[2].value).profile, sample_profile("ana"));
  // The news request asks for the news kind only, at most 10 items.
  EXPECT_EQ(backend.requests_to("/api/news")[0].target, "/api/news?kind=news&limit=10");
}

TEST_F(Jobs, FailedWorldsLeaveTheOldListWhileNewsAndAccountArrive) {
  sign_in();
  // The old lists are set first so the test can tell which of them the failed request leaves
  // untouched.
  app->worlds = {world_of("old", "Old world")};
  app->news = {{"Old news", "", 0}};
  // A 500 on the worlds request makes the job send no WorldsLoaded event, so only two events
  // arrive.
  backend.set_answer("/api/worlds", Answer::of(500, R"({"error":"Worlds are down."})"));
  refresh_lists_job(app->api, app->events_tx);
  auto seen = events(2);
  ASSERT_EQ(kinds(seen), (std::vector{kNews, kProfile}));
  for (auto& event : seen)
    app->apply(std::move(event));
  ASSERT_EQ(app->worlds.size(), 1u);
  EXPECT_EQ(app->worlds[0].id, "old");
  EXPECT_EQ(app->news[0].title, "Welcome");
  EXPECT_EQ(app->notice, "") << "failures of the lists show nowhere";
}

TEST_F(Jobs, AFailedAccountRequestKeepsTheProfile) {
  // No sign-in: the account request is refused, the lists still come.
  app->profile = sample_profile("ana");
  // No sign-in was done, so only the account request fails and the two list events still come.
  refresh_lists_job(app->api, app->events_tx);
  auto seen = events(2);
  ASSERT_EQ(kinds(seen), (std::vector{kWorlds, kNews}));
  // A profile would follow the lists at once; the wait for it can only let a faulty build pass.
  EXPECT_FALSE(next_event(std::chrono::seconds(1)));
  EXPECT_EQ(app->profile, sample_profile("ana"));
}

TEST_F(Jobs, TwoQuickRefreshesRunTwoJobsAndTheLastAnswersWin) {
  sign_in();
  // Two refreshes in a row each start their own job. That gives six events and two requests to
  // each endpoint.
  app->refresh_lists();
  app->refresh_lists();
  auto seen = events(6);
  ASSERT_EQ(seen.size(), 6u);
  const auto seen_kinds = kinds(seen);
  for (std::size_t kind : {kWorlds, kNews, kProfile})
    EXPECT_EQ(std::count(seen_kinds.begin(), seen_kinds.end(), kind), 2) << kind;
  EXPECT_EQ(backend.requests_to("/api/worlds").size(), 2u);
  EXPECT_EQ(backend.requests_to("/api/news").size(), 2u);
  EXPECT_EQ(backend.requests_to("/api/account").size(), 2u);
  // The events of the two jobs can interleave, so the expected list is whichever WorldsLoaded
  // arrives last. Applying all events in arrival order must leave exactly that list.
  std::vector<WorldInfo> last;
  for (auto& event : seen) {
    if (auto* w = std::get_if<AppEvent::WorldsLoaded>(&event.value))
      last = w->worlds;
    app->apply(std::move(event));
  }
  EXPECT_EQ(app->worlds, last);
}

TEST_F(Jobs, RefreshInTheWindowFetchesTheListsAgain) {
  sign_in();
  // The signed-in state is set by hand so that app->update() draws the signed-in window with its
  // Refresh button.
  app->signed_in = true;
  app->profile = sample_profile("ana");
  testing::HeadlessUi ui;
  const std::function<void()> frame = [&] { app->update(); };
  ui.frame(frame);
  ui.frame(frame);
  ASSERT_TRUE(ui.click("Refresh", frame));
  ASSERT_TRUE(eventually([&] { return !backend.requests_to("/api/account").empty(); }))
      << "the refresh never asked for the account";
  // Exactly one worlds request after the click shows that only the click started a refresh, not
  // the frames drawn before it.
  ASSERT_EQ(backend.requests_to("/api/worlds").size(), 1u);
  // The frames pick the answers up as they arrive.
  EXPECT_TRUE(eventually([&] {
    ui.frame(frame);
    // world_of gives each world the same counts and region, so the us-1 world also reads "(100 /
    // 2000)  [EU]".
    return ui.find("Brightwater  (100 / 2000)  [EU]").has_value();
  })) << "the worlds never reached the window";
  EXPECT_TRUE(ui.find("Aldermoor  (100 / 2000)  [EU]"));
  EXPECT_TRUE(ui.find("Welcome"));
}

TEST_F(Jobs, ATicketCarriesTheServerAndTheWorldItWasAskedFor) {
  sign_in();
  // The host and port in the event are those passed to set_game_server, and the world id is the
  // one asked for.
  ticket_job("us-1", app->api, app->events_tx);
  auto event = next_event();
  ASSERT_TRUE(event);
  const auto* granted = std::get_if<AppEvent::TicketGranted>(&event->value);
  ASSERT_TRUE(granted);
  EXPECT_EQ(granted->host, "play.dorvantelm.example");
  EXPECT_EQ(granted->port, 7777);
  EXPECT_EQ(granted->world_id, "us-1");
  // Only that a ticket came is checked, not its content.
  EXPECT_FALSE(granted->ticket.empty());
  const auto requests = backend.requests_to("/api/game/ticket");
  ASSERT_EQ(requests.size(), 1u);
  // The request body is exactly the world id as JSON.
  EXPECT_EQ(requests[0].body, R"({"world_id":"us-1"})");
}

TEST_F(Jobs, ARefusedTicketSendsTheServersText) {
  // Without a sign-in the ticket request is refused, and the event's message is the text from the
  // server's answer.
  ticket_job("us-1", app->api, app->events_tx);  // not signed in
  auto event = next_event();
  ASSERT_TRUE(event);
  const auto* failed = std::get_if<AppEvent::TicketFailed>(&event->value);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->message, "Not signed in.");
}

}  // namespace
}  // namespace dorva
