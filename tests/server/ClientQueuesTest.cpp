// The threads of the local server's clients: each client's jobs in order, the others meanwhile.

#include "app/ClientQueues.h"

#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace calden {
namespace {

TEST(ClientQueues, AClientsJobsRunInOrderWhileAnotherClientIsServed) {
    ClientQueues queues(2);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> heldRuns;
    std::mutex mutex;
    std::vector<int> order;
    const auto note = [&](int what) {
        const std::lock_guard guard(mutex);
        order.push_back(what);
    };

    // The first client's first job holds its queue until the test lets it go.
    queues.post(QStringLiteral(":1.1"), [&] {
        heldRuns.set_value();
        released.wait();
        note(1);
    });
    queues.post(QStringLiteral(":1.1"), [&] { note(2); });
    heldRuns.get_future().wait();
    // Another client is served while the first one's job runs.
    std::promise<void> otherDone;
    queues.post(QStringLiteral(":1.2"), [&] {
        note(10);
        otherDone.set_value();
    });
    otherDone.get_future().wait();
    {
        const std::lock_guard guard(mutex);
        EXPECT_EQ(order, std::vector<int>{10});
    }
    release.set_value();
    while (!queues.idle())
        std::this_thread::yield();
    EXPECT_EQ(order, (std::vector<int>{10, 1, 2}));
}

} // namespace
} // namespace calden
