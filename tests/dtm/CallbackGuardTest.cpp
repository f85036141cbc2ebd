// The guard against late callbacks: a callback runs only while its owner lives and nothing
// renewed the guard since it was made.

#include "dtm/CallbackGuard.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace calden::pluginframe {
namespace {

TEST(CallbackGuard, RunsACallbackOnlyWhileItsGenerationIsCurrent) {
    CallbackGuard guard;
    std::vector<int> ran;
    const std::function<void(int)> first = guard.guard([&](int value) { ran.push_back(value); });
    first(1);
    first(2); // a callback may run more than once (a transfer's progress)
    guard.renew();
    const std::function<void(int)> second = guard.guard([&](int value) { ran.push_back(value); });
    first(3);
    second(4);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 4}));
}

TEST(CallbackGuard, NothingRunsOrIsCurrentOnceTheOwnerWent) {
    auto guard = std::make_optional<CallbackGuard>();
    bool ran = false;
    const std::function<void()> callback = guard->guard([&] { ran = true; });
    const CallbackGuard::Ticket ticket = guard->ticket();
    EXPECT_TRUE(ticket.ownerAlive());
    EXPECT_TRUE(ticket.current());
    guard->renew();
    EXPECT_TRUE(ticket.ownerAlive());
    EXPECT_FALSE(ticket.current());
    const CallbackGuard::Ticket renewed = guard->ticket();
    guard.reset();
    callback();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(renewed.ownerAlive());
    EXPECT_FALSE(renewed.current());
}

} // namespace
} // namespace calden::pluginframe
