/*
 * Tests Doorbell, a ring counter that a waiter compares against a count it read earlier, so a ring
 * that lands between the read and the wait still ends the wait. The last test shares one bell with
 * channels and checks which channel operations advance the count and which leave it unchanged.
 */
#include "base/doorbell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/channel.h"

namespace {

using namespace std::chrono_literals;

TEST(Doorbell, ARingAfterTheCountWasReadIsNeverLost) {
  base::Doorbell bell;
  const std::uint64_t seen = bell.rings();
  bell.ring();  // between the waiter's look and its sleep
  // The count already passed seen, so even a zero timeout returns true at once.
  EXPECT_TRUE(bell.wait_past(seen, 0s));
  EXPECT_EQ(bell.rings(), seen + 1);
  // No ring has come since the current count, so the wait times out and returns false.
  EXPECT_FALSE(bell.wait_past(bell.rings(), 1ms));
}

TEST(Doorbell, WakesAWaiterFromAnotherThread) {
  base::Doorbell bell;
  const std::uint64_t seen = bell.rings();
  std::thread ringer([&] {
    std::this_thread::sleep_for(20ms);
    bell.ring();
  });
  EXPECT_TRUE(bell.wait_past(seen, 60s));
  ringer.join();
}

// Every change of the channel rings: an item put in, an item taken out, either side gone.
TEST(Doorbell, AChannelRingsAtEveryChange) {
  auto bell = std::make_shared<base::Doorbell>();
  auto [tx, rx] = base::make_channel<int>(1, bell);
  std::uint64_t rings = bell->rings();
  // Reports whether the count rose since the last call, then moves the baseline up to the current
  // count.
  const auto rang = [&] {
    const bool moved = bell->rings() > rings;
    rings = bell->rings();
    return moved;
  };
  EXPECT_EQ(tx.try_send(1), base::SendResult::Sent);
  EXPECT_TRUE(rang());
  EXPECT_EQ(tx.try_send(2), base::SendResult::Full);
  EXPECT_FALSE(rang());  // nothing changed
  int out = 0;
  EXPECT_EQ(rx.try_recv(out), base::RecvStatus::Received);
  EXPECT_TRUE(rang());
  EXPECT_TRUE(tx.send(3));
  EXPECT_TRUE(rang());
  EXPECT_EQ(rx.recv(), std::optional<int>(3));
  EXPECT_TRUE(rang());
  EXPECT_EQ(rx.try_recv(out), base::RecvStatus::Empty);
  EXPECT_FALSE(rang());
  tx.try_send(4);
  rang();
  EXPECT_EQ(rx.recv_for(out, 1s), base::RecvStatus::Received);
  EXPECT_TRUE(rang());

  auto copy = rx;
  // The original rx still holds the receive side, so dropping a copy changes nothing.
  copy.reset();  // not the last receiver
  EXPECT_FALSE(rang());
  rx.reset();
  EXPECT_TRUE(rang());
  auto [tx2, rx2] = base::make_channel<int>(0, bell);
  // Resets the baseline, so only the sender's reset below is checked.
  rang();
  tx2.reset();
  EXPECT_TRUE(rang());
}

}  // namespace
