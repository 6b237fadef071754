/*
 * Drives the patcher against a TestBackend that publishes build "7.1" of three 50000-byte files.
 * The tests cover several behaviours: the thread spawn_patcher starts and when it ends, a server
 * error reported as Failed, queued commands run one at a time, and an install folder changed
 * during a run. Several tests call patcher_loop directly on a jthread. Closing the command sender
 * is what makes that loop return. StateRecorder captures every state set, so tests can wait for
 * run ends and check whole sequences.
 */
#include "patcher/patcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

#include "net/api_client.h"
#include "patcher/digest.h"
#include "patcher/state_recorder.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "support/test_backend.h"

namespace dorva {
namespace {

using ::testing::ElementsAre;
using testing::eventually;
using testing::StateRecorder;
using testing::TempDir;
using testing::TestBackend;
using testing::write_file;

// Counts this process's threads whose Linux comm name equals name. getline drops the trailing
// newline in each comm file.
std::size_t threads_named(std::string_view name) {
  std::size_t count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    count += comm == name;
  }
  return count;
}

// Downloading states are dropped because how many a run emits depends on download chunking. The
// rest become their variant indexes.
std::vector<std::size_t> run_kinds(const std::vector<PatchState>& states) {
  std::vector<std::size_t> kinds;
  for (const auto& s : states)
    if (!s.is<PatchState::Downloading>())
      kinds.push_back(s.value.index());
  return kinds;
}

class PatcherTest : public ::testing::Test {
 protected:
  PatcherTest() {
    for (const char* name : {"a.pak", "b.pak", "c.pak"})
      write_file(build / name, std::string(50000, name[0]));
    backend.publish_build(build.path(), "7.1", "/build");
    client = ApiClient::create(backend.base_url());
    // The folder is a shared handle, so a test can change it while the patcher holds it.
    folder = std::make_shared<SharedInstallDir>(first.path() / "game");
  }

  TestBackend backend;
  TempDir build;
  TempDir first;
  TempDir second;
  std::shared_ptr<ApiClient> client;
  InstallDirHandle folder;
};

TEST_F(PatcherTest, RunsEachCommandOnANamedThreadThatEndsWithItsChannel) {
  // Waits until patcher threads left by earlier tests are gone, so that the count of 1 below
  // belongs to this patcher.
  ASSERT_TRUE(eventually([] { return threads_named("patcher") == 0; }));
  {
    auto [state, commands] = spawn_patcher(client, folder);
    EXPECT_EQ(state->get(), PatchState{PatchState::Idle{}});
    EXPECT_EQ(threads_named("patcher"), 1u);

    StateRecorder recorder(*state);
    commands.send(PatchCommand::Install);
    ASSERT_TRUE(recorder.wait_for_run_ends(1));
    EXPECT_EQ(state->get(), PatchState{PatchState::UpToDate{"7.1"}});
    EXPECT_EQ(testing::read_file(first.path() / "game/b.pak"), std::string(50000, 'b'));
  }
  // Leaving the scope destroys the command sender, and the patcher thread then ends.
  EXPECT_TRUE(eventually([] { return threads_named("patcher") == 0; }));
}

TEST_F(PatcherTest, ARunsErrorIsPublishedAsFailed) {
  // The manifest answers 500, so the Check run fails before it downloads anything.
  backend.set_answer("/api/client/manifest", testing::Answer::of(500, "down"));
  auto [state, commands] = spawn_patcher(client, folder);
  commands.send(PatchCommand::Check);
  ASSERT_TRUE(eventually([&] { return state->get().is<PatchState::Failed>(); }));
  EXPECT_EQ(state->get(),
            PatchState{PatchState::Failed{"No published build available: Server error (500)"}});
}

// Commands sent at once wait their turn: one run each, in the order sent.
TEST_F(PatcherTest, CommandsSentTogetherGiveOneRunEachInOrder) {
  // All three commands are queued before the loop starts, so each waits for the previous run to
  // end.
  auto [tx, rx] = make_channel<PatchCommand>();
  auto state = std::make_shared<SharedPatchState>();
  StateRecorder recorder(*state);
  tx.send(PatchCommand::Check);
  tx.send(PatchCommand::Install);
  tx.send(PatchCommand::Check);
  {
    std::jthread loop(patcher_loop, std::move(rx), folder, client, state);
    ASSERT_TRUE(recorder.wait_for_run_ends(3));
    { auto closing = std::move(tx); }  // the loop returns once the channel is closed
  }
  constexpr std::size_t checking = 1, up_to_date = 2, update_available = 3;
  // Each run begins with checking. The first Check finds nothing installed and ends
  // update_available. The Install ends up_to_date, and the last Check then sees that install.
  EXPECT_THAT(run_kinds(recorder.states()),
              ElementsAre(checking, update_available, checking, up_to_date, checking, up_to_date));
}

// A run keeps the folder it started with; the next run takes the new one.
TEST_F(PatcherTest, AFolderChangeTakesEffectAtTheNextRun) {
  // The run's downloads wait part written until the folder has changed.
  backend.hold_files(10000);
  auto [tx, rx] = make_channel<PatchCommand>();
  auto state = std::make_shared<SharedPatchState>();
  StateRecorder recorder(*state);
  // The loop is declared after tx and is joined first, so the test closes tx at its end to let the
  // loop return.
  std::jthread loop(patcher_loop, std::move(rx), folder, client, state);

  tx.send(PatchCommand::Install);
  // Waits until the latest recorded state is Downloading, while the held files are still part
  // written.
  const bool downloading = recorder.wait_until([](const auto& states) {
    return !states.empty() && states.back().template is<PatchState::Downloading>();
  });
  folder->set(second.path() / "game");
  // The files are released before the assert below, so a failed wait does not leave the backend
  // holding them.
  backend.open_files();
  ASSERT_TRUE(downloading) << "the run never started downloading";
  ASSERT_TRUE(recorder.wait_for_run_ends(1));
  EXPECT_EQ(state->get(), PatchState{PatchState::UpToDate{"7.1"}});
  EXPECT_TRUE(std::filesystem::exists(first.path() / "game/c.pak"));
  // The running install kept the first folder and never created the second.
  EXPECT_FALSE(std::filesystem::exists(second.path() / "game"));

  tx.send(PatchCommand::Check);
  ASSERT_TRUE(recorder.wait_for_run_ends(2));
  // Check runs on the empty new folder and reports all 3 files, totalling 150000 bytes, for
  // version 7.1.
  EXPECT_EQ(state->get(), (PatchState{PatchState::UpdateAvailable{150000, 3, "7.1"}}));
  { auto closing = std::move(tx); }
}

}  // namespace
}  // namespace dorva
