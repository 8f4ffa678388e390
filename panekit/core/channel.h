// A rendezvous channel: capacity 0, nothing is ever buffered. A sender waits until a
// receiver has taken its value. A receiver can wait on one channel or on two at once.
//
// Senders that wait at the same time are served in no promised order.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace panekit {

// Wakes a receiver that waits on one or more channels. A sender bumps the generation
// after it has offered a value; the receiver rechecks its channels whenever the
// generation moved past the one it saw before looking.
class ChannelWaiter {
  public:
    std::uint64_t Generation() {
        std::lock_guard lock(mutex);
        return generation;
    }
    void Notify() {
        {
            std::lock_guard lock(mutex);
            ++generation;
        }
        wake.notify_all();
    }
    void WaitPast(std::uint64_t seen) {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return generation != seen; });
    }

  private:
    std::mutex mutex;
    std::condition_variable wake;
    std::uint64_t generation = 0;
};

template <typename T>
class Channel {
  public:
    Channel() = default;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Offers the value and returns once a receiver has taken it.
    void Send(T value) {
        Offer offer{std::move(value), false};
        std::unique_lock lock(mutex);
        offers.push_back(&offer);
        // Notified under the lock: a receiver detaches its waiter under the same lock
        // before the waiter goes out of scope, so no waiter is woken after its end.
        for (auto* waiter : waiters) waiter->Notify();
        taken.wait(lock, [&] { return offer.taken; });
    }

    // Takes a value that a sender is offering right now, if any.
    std::optional<T> TryReceive() {
        std::unique_lock lock(mutex);
        if (offers.empty()) return std::nullopt;
        Offer* offer = offers.front();
        offers.pop_front();
        std::optional<T> value(std::move(offer->value));
        offer->taken = true;
        lock.unlock();
        taken.notify_all();
        return value;
    }

    // Waits until a sender offers a value and takes it.
    T Receive() {
        ChannelWaiter waiter;
        Attachment attached(*this, waiter);
        for (;;) {
            const auto seen = waiter.Generation();
            if (auto value = TryReceive()) return std::move(*value);
            waiter.WaitPast(seen);
        }
    }

    // Keeps a waiter registered with the channel for the lifetime of the object.
    class Attachment {
      public:
        Attachment(Channel& channel, ChannelWaiter& waiter) : channel(channel), waiter(waiter) {
            std::lock_guard lock(channel.mutex);
            channel.waiters.push_back(&waiter);
        }
        ~Attachment() {
            std::lock_guard lock(channel.mutex);
            auto& list = channel.waiters;
            list.erase(std::remove(list.begin(), list.end(), &waiter), list.end());
        }
        Attachment(const Attachment&) = delete;
        Attachment& operator=(const Attachment&) = delete;

      private:
        Channel& channel;
        ChannelWaiter& waiter;
    };

  private:
    struct Offer {
        T value;
        bool taken;
    };

    std::mutex mutex;
    std::condition_variable taken;
    std::deque<Offer*> offers;
    std::vector<ChannelWaiter*> waiters;
};

// Waits until either channel offers a value and takes it; index 0 of the result is a
// value of the first channel, index 1 one of the second. When both are ready either may
// be taken: the channel looked at first alternates from call to call, so neither
// starves the other.
template <typename A, typename B>
std::variant<A, B> ReceiveEither(Channel<A>& first, Channel<B>& second) {
    static thread_local bool secondFirst = false;
    secondFirst = !secondFirst;
    ChannelWaiter waiter;
    typename Channel<A>::Attachment firstAttached(first, waiter);
    typename Channel<B>::Attachment secondAttached(second, waiter);
    for (;;) {
        const auto seen = waiter.Generation();
        if (secondFirst) {
            if (auto value = second.TryReceive())
                return std::variant<A, B>(std::in_place_index<1>, std::move(*value));
            if (auto value = first.TryReceive())
                return std::variant<A, B>(std::in_place_index<0>, std::move(*value));
        } else {
            if (auto value = first.TryReceive())
                return std::variant<A, B>(std::in_place_index<0>, std::move(*value));
            if (auto value = second.TryReceive())
                return std::variant<A, B>(std::in_place_index<1>, std::move(*value));
        }
        waiter.WaitPast(seen);
    }
}

}  // namespace panekit
