/*
 * Tests the channel made by make_channel: bounded and unbounded queues, what each send and receive
 * call reports, and when each side sees the channel closed. Receivers see it closed only after
 * every Sender copy is reset and the queue is drained. Senders see it closed once every Receiver
 * copy is gone. The threaded tests sleep briefly so that the other thread is usually already
 * blocked when the peer leaves.
 */
#include "base/channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(Channel, BoundedTrySendAnswersFullThenSentAfterReceive) {
  auto [tx, rx] = base::make_channel<int>(2);
  EXPECT_EQ(tx.try_send(1), base::SendResult::Sent);
  EXPECT_EQ(tx.try_send(2), base::SendResult::Sent);
  // Capacity 2 already holds 1 and 2, so the third item is refused as Full rather than waiting.
  EXPECT_EQ(tx.try_send(3), base::SendResult::Full);
  EXPECT_EQ(rx.try_recv(), std::optional<int>(1));
  // One receive frees a slot, and 3 then queues behind 2, as the receives below show in order.
  EXPECT_EQ(tx.try_send(3), base::SendResult::Sent);
  EXPECT_EQ(rx.try_recv(), std::optional<int>(2));
  EXPECT_EQ(rx.try_recv(), std::optional<int>(3));
  int out = 0;
  // The out-parameter overload reports Empty, which a closed channel would report as Closed
  // instead.
  EXPECT_EQ(rx.try_recv(out), base::RecvStatus::Empty);
}

TEST(Channel, TrySendFromKeepsWhatWasNotSent) {
  auto [tx, rx] = base::make_channel<std::unique_ptr<int>>(1);
  auto first = std::make_unique<int>(1);
  auto second = std::make_unique<int>(2);
  EXPECT_EQ(tx.try_send_from(first), base::SendResult::Sent);
  EXPECT_EQ(first, nullptr);
  // The single slot is taken by the first pointer, so ownership of the second is not taken.
  EXPECT_EQ(tx.try_send_from(second), base::SendResult::Full);
  ASSERT_NE(second, nullptr);  // still the caller's, to offer again
  EXPECT_EQ(*rx.recv().value(), 1);
  EXPECT_EQ(tx.try_send_from(second), base::SendResult::Sent);
  rx.reset();
  auto third = std::make_unique<int>(3);
  // With the only receiver reset, the send reports Closed and the pointer stays with the caller.
  EXPECT_EQ(tx.try_send_from(third), base::SendResult::Closed);
  EXPECT_NE(third, nullptr);
}

TEST(Channel, UnboundedNeverFull) {
  auto [tx, rx] = base::make_channel<int>();
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(tx.try_send(i), base::SendResult::Sent);
  EXPECT_EQ(rx.size(), 10000u);
}

TEST(Channel, ClosedForReceiversOnlyAfterEverySenderAndDrain) {
  auto [tx, rx] = base::make_channel<int>();
  // A copy is a second holder of the send side, so resetting tx below does not close the channel.
  base::Sender<int> second = tx;
  tx.try_send(7);
  tx.reset();
  int out = 0;
  EXPECT_EQ(rx.try_recv(out), base::RecvStatus::Received);
  EXPECT_EQ(rx.try_recv(out), base::RecvStatus::Empty);  // a copy still holds the send side
  second.try_send(8);
  second.reset();
  EXPECT_EQ(rx.recv(), std::optional<int>(8));  // queued items survive the close
  EXPECT_EQ(rx.try_recv(out), base::RecvStatus::Closed);
  EXPECT_EQ(rx.recv(), std::nullopt);
}

TEST(Channel, SendsFailOnceEveryReceiverIsGone) {
  auto [tx, rx] = base::make_channel<int>(1);
  base::Receiver<int> copy = rx;
  rx.reset();
  EXPECT_EQ(tx.try_send(1), base::SendResult::Sent);
  copy.reset();
  EXPECT_TRUE(tx.is_closed());
  EXPECT_EQ(tx.try_send(2), base::SendResult::Closed);
  EXPECT_FALSE(tx.send(2));
}

TEST(Channel, BlockingSendWakesWhenTheReceiverLeaves) {
  auto pair = base::make_channel<int>(1);
  ASSERT_EQ(pair.sender.try_send(1), base::SendResult::Sent);
  std::atomic<int> result{-1};
  // The queue is full, so send(2) blocks, and only the receiver's reset can end it, with false.
  std::thread t([&, tx = std::move(pair.sender)]() mutable { result = tx.send(2) ? 1 : 0; });
  std::this_thread::sleep_for(20ms);
  pair.receiver.reset();
  t.join();
  EXPECT_EQ(result.load(), 0);
}

TEST(Channel, BlockingReceiveWakesWhenTheLastSenderLeaves) {
  auto pair = base::make_channel<int>();
  std::optional<int> got = 5;
  // The only receiver moves into the thread, so resetting the sole sender is what ends its wait,
  // with nullopt; got starts at 5 to show it was overwritten.
  std::thread t([&, rx = std::move(pair.receiver)]() mutable { got = rx.recv(); });
  std::this_thread::sleep_for(20ms);
  pair.sender.reset();
  t.join();
  EXPECT_EQ(got, std::nullopt);
}

TEST(Channel, ReceiveWithDeadlineTimesOut) {
  auto [tx, rx] = base::make_channel<int>();
  int out = 0;
  EXPECT_EQ(rx.recv_for(out, 5ms), base::RecvStatus::TimedOut);
  tx.try_send(4);
  EXPECT_EQ(rx.recv_for(out, 5ms), base::RecvStatus::Received);
  EXPECT_EQ(out, 4);
}

TEST(Channel, ManyProducersDeliverEveryItemInPerProducerOrder) {
  auto [tx, rx] = base::make_channel<std::pair<int, int>>(4);
  std::vector<std::thread> producers;
  for (int p = 0; p < 4; ++p) {
    // Each producer holds its own Sender copy, and capacity 4 makes producers block and
    // interleave.
    producers.emplace_back([p, s = tx]() mutable {
      for (int i = 0; i < 1000; ++i) ASSERT_TRUE(s.send({p, i}));
    });
  }
  // Without this reset the receive loop would never end, because tx would keep the send side open
  // after every producer finishes.
  tx.reset();
  std::vector<int> next(4, 0);
  int count = 0;
  while (auto item = rx.recv()) {
    // next[p] is the index expected next from producer p, so items from one producer must arrive
    // in order.
    EXPECT_EQ(item->second, next[item->first]++);
    ++count;
  }
  // Joining only after draining is needed: with capacity 4 the producers block until the loop
  // takes their items.
  for (auto& t : producers) t.join();
  EXPECT_EQ(count, 4000);
}

}  // namespace
