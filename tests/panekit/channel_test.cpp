// The rendezvous channel: senders wait for their receiver, and a receiver waiting on two
// channels gets every value of both exactly once.
#include "panekit/core/channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <thread>
#include <variant>
#include <vector>

namespace {

using panekit::Channel;
using namespace std::chrono_literals;

TEST(Channel, SenderWaitsUntilItsValueIsTaken) {
    Channel<int> channel;
    // With no sender waiting, TryReceive returns an empty optional at once instead of blocking.
    EXPECT_FALSE(channel.TryReceive().has_value());

    auto sent = std::async(std::launch::async, [&] { channel.Send(7); });
    // Nothing has received yet, so Send cannot have returned. The zero wait only polls the future,
    // which would be ready if Send merely queued its value.
    EXPECT_EQ(sent.wait_for(0s), std::future_status::timeout);
    EXPECT_EQ(channel.Receive(), 7);
    EXPECT_EQ(sent.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(channel.TryReceive().has_value());
}

TEST(Channel, ReceiveEitherTakesEveryValueOfBothChannelsOnce) {
    Channel<int> numbers;
    Channel<std::string> words;
    constexpr int kSenders = 4;
    constexpr int kEach = 50;

    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([&, s] {
            // The values do not overlap between senders: sender 2 at i = 7 sends 107, and together
            // the four cover 0 to 199.
            for (int i = 0; i < kEach; ++i) numbers.Send(s * kEach + i);
        });
        senders.emplace_back([&, s] {
            for (int i = 0; i < kEach; ++i) words.Send(std::to_string(s * kEach + i));
        });
    }

    std::multiset<int> gotNumbers;
    std::multiset<std::string> gotWords;
    // Asks for exactly 2 * 4 * 50 = 400 values. One fewer would leave a sender blocked and hang
    // the joins below; one more would block this thread.
    for (int n = 0; n < 2 * kSenders * kEach; ++n) {
        auto got = panekit::ReceiveEither(numbers, words);
        if (got.index() == 0) {
            gotNumbers.insert(std::get<0>(got));
        } else {
            gotWords.insert(std::get<1>(got));
        }
    }
    for (auto& t : senders) t.join();

    ASSERT_EQ(gotNumbers.size(), static_cast<size_t>(kSenders * kEach));
    ASSERT_EQ(gotWords.size(), static_cast<size_t>(kSenders * kEach));
    // A multiset keeps duplicates, so a value delivered twice shows as a count of 2 and a lost one
    // as 0.
    for (int v = 0; v < kSenders * kEach; ++v) {
        EXPECT_EQ(gotNumbers.count(v), 1u);
        EXPECT_EQ(gotWords.count(std::to_string(v)), 1u);
    }
}

}  // namespace
