/*
 * Checks the patch types' fixed encodings and how SharedPatchState and the command channel behave
 * across threads. PatchCommand byte values and PatchState variant indexes are pinned, because
 * SharedPatchState::kind() and the patcher tests compare these indexes. SharedPatchState starts
 * Idle, and set_patch_state replaces its whole value. A stress test has writers replacing the
 * value while one reader copies it, and rejects any copy that mixes two writes. Commands sent on a
 * channel arrive in the order sent.
 */
#include "patcher/patch_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/channel.h"

namespace dorva {
namespace {

TEST(PatchCommand, HasItsByteValues) {
  EXPECT_EQ(static_cast<std::uint8_t>(PatchCommand::Check), 0);
  EXPECT_EQ(static_cast<std::uint8_t>(PatchCommand::Install), 1);
  EXPECT_EQ(static_cast<std::uint8_t>(PatchCommand::Repair), 2);
}

TEST(PatchState, VariantsAreDeclaredInOrder) {
  EXPECT_EQ(PatchState{PatchState::Idle{}}.value.index(), 0u);
  EXPECT_EQ(PatchState{PatchState::Checking{}}.value.index(), 1u);
  EXPECT_EQ(PatchState{PatchState::UpToDate{}}.value.index(), 2u);
  EXPECT_EQ(PatchState{PatchState::UpdateAvailable{}}.value.index(), 3u);
  EXPECT_EQ(PatchState{PatchState::Downloading{}}.value.index(), 4u);
  EXPECT_EQ(PatchState{PatchState::Failed{}}.value.index(), 5u);
}

TEST(SharedPatchState, StartsIdleAndIsReplacedWhole) {
  SharedPatchState shared;
  EXPECT_TRUE(shared.get().is<PatchState::Idle>());
  set_patch_state(shared, {PatchState::Downloading{10, 20, "data/a.pak"}});
  set_patch_state(shared, {PatchState::UpToDate{"1.2.3"}});
  EXPECT_EQ(shared.get(), PatchState{PatchState::UpToDate{"1.2.3"}});
  // kind() reports the variant index, so UpToDate gives 2, as in the order test above.
  EXPECT_EQ(shared.kind(), 2u);
}

// Readers copy while writers replace; every copy must be one whole value that some writer set.
TEST(SharedPatchState, ReadersNeverSeeAMixOfTwoValues) {
  SharedPatchState shared;
  std::atomic<bool> stop = false;
  std::vector<std::jthread> writers;
  for (int w = 0; w < 4; ++w)
    writers.emplace_back([&, w] {
      // Each writer sets done and total to the same i, and writes a file name of 16 + w copies of
      // letter 'a' + w. Writer 2, for example, writes 18 'c's.
      for (std::uint64_t i = 0; !stop; ++i)
        set_patch_state(shared, {PatchState::Downloading{i, i, std::string(16 + w, 'a' + w)}});
    });
  for (int i = 0; i < 20000; ++i) {
    const PatchState copy = shared.get();
    if (const auto* d = std::get_if<PatchState::Downloading>(&copy.value)) {
      // A torn copy would show done and total from different writes, or a name whose letters or
      // length come from two writers.
      ASSERT_EQ(d->done, d->total);
      ASSERT_EQ(d->file, std::string(d->file.size(), d->file[0]));
      ASSERT_EQ(d->file.size(), 16u + (d->file[0] - 'a'));
    }
  }
  // The writers only watch this flag, so it must be set before the jthread vector is destroyed and
  // joins them, or the joins would never return.
  stop = true;
}

TEST(PatchCommand, TravelsOverTheChannelInOrder) {
  auto [tx, rx] = make_channel<PatchCommand>();
  tx.send(PatchCommand::Install);
  tx.send(PatchCommand::Check);
  tx.send(PatchCommand::Repair);
  // recv yields commands in send order, not in the order of their byte values.
  EXPECT_EQ(rx.recv(), PatchCommand::Install);
  EXPECT_EQ(rx.recv(), PatchCommand::Check);
  EXPECT_EQ(rx.recv(), PatchCommand::Repair);
}

}  // namespace
}  // namespace dorva
