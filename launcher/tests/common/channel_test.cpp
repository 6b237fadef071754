#include "common/channel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/eventually.h"

namespace dorva {
namespace {

TEST(Channel, KeepsTheOrderOfOneSender) {
  auto [tx, rx] = make_channel<int>();
  for (int i = 0; i < 100; ++i)
    ASSERT_TRUE(tx.send(i));
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(rx.try_recv(), i);
  EXPECT_EQ(rx.try_recv(), std::nullopt);
}

TEST(Channel, ManySendersDeliverEverythingInEachSendersOrder) {
  constexpr int kSenders = 8, kEach = 2000;
  auto [tx, rx] = make_channel<std::pair<int, int>>();
  std::vector<std::jthread> threads;
  for (int s = 0; s < kSenders; ++s)
    threads.emplace_back([s, tx = tx] {
      for (int i = 0; i < kEach; ++i)
        tx.send({s, i});
    });
  { auto dropped = std::move(tx); }

  std::vector<int> next(kSenders, 0);
  int received = 0;
  while (auto item = rx.recv()) {
    auto [s, i] = *item;
    ASSERT_EQ(i, next[s]) << "sender " << s;
    ++next[s];
    ++received;
  }
  EXPECT_EQ(received, kSenders * kEach);
}

TEST(Channel, ClosesWhenTheLastSenderIsGoneAfterWhatIsWaiting) {
  auto [tx, rx] = make_channel<int>();
  auto second = tx;
  tx.send(1);
  { auto gone = std::move(tx); }
  second.send(2);
  { auto gone = std::move(second); }
  EXPECT_EQ(rx.recv(), 1);
  EXPECT_EQ(rx.recv(), 2);
  EXPECT_EQ(rx.recv(), std::nullopt);
  EXPECT_EQ(rx.try_recv(), std::nullopt);
}

// True while the thread `tid` of this process sleeps, as a thread blocked in a wait does.
bool sleeping(pid_t tid) {
  std::string stat;
  std::getline(std::ifstream("/proc/self/task/" + std::to_string(tid) + "/stat"), stat);
  const std::size_t name_end = stat.rfind(')');
  return name_end != std::string::npos && stat.compare(name_end, 3, ") S") == 0;
}

TEST(Channel, RecvWakesWhenTheLastSenderLeavesFromAnotherThread) {
  auto [tx, rx] = make_channel<int>();
  const pid_t receiver = ::gettid();
  std::jthread leaver([tx = std::move(tx), receiver]() mutable {
    // Leaves once recv below waits. Should that never be seen, the guard lets it leave anyway,
    // and the test then shows only that recv returns at once.
    testing::eventually([&] { return sleeping(receiver); }, std::chrono::seconds(30));
    auto gone = std::move(tx);
  });
  EXPECT_EQ(rx.recv(), std::nullopt);
}

TEST(Channel, SendFailsOnceTheReceiverIsGone) {
  auto [tx, rx] = make_channel<std::string>();
  EXPECT_TRUE(tx.send("kept"));
  { auto gone = std::move(rx); }
  EXPECT_FALSE(tx.send("dropped"));
}

TEST(Channel, TryRecvDoesNotWait) {
  auto [tx, rx] = make_channel<int>();
  EXPECT_EQ(rx.try_recv(), std::nullopt);  // open and empty: returns at once
  tx.send(7);
  EXPECT_EQ(rx.try_recv(), 7);
}

}  // namespace
}  // namespace dorva
