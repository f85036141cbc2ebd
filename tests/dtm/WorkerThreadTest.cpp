// The worker thread of a link: its jobs run in turn off the owner's thread, their outcomes come
// back to the owner's thread through its event loop, and none arrives once the worker is gone.

#include "dtm/WorkerThread.h"

#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

namespace calden::pluginframe {
namespace {

class WorkerThreadTest : public testing::Test {
protected:
    // Runs the owner's event loop until `done` holds; it sleeps until something is posted.
    template <typename Done>
    static void deliverUntil(Done done) {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    int argc_ = 1;
    char name_[8] = "workers";
    char* argv_[1] = {name_};
    QCoreApplication application_{argc_, argv_};
};

TEST_F(WorkerThreadTest, JobsRunInTurnOffTheOwnersThreadAndOutcomesComeBackToIt) {
    const std::thread::id owner = std::this_thread::get_id();
    std::vector<std::thread::id> jobThreads; // written by the worker, read after delivery
    std::vector<int> delivered;
    std::vector<std::thread::id> deliveryThreads;
    WorkerThread worker;
    for (int job = 0; job < 3; ++job) {
        worker.run<int>(
            [&jobThreads, job] {
                jobThreads.push_back(std::this_thread::get_id());
                return job * 10;
            },
            [&](int result) {
                delivered.push_back(result);
                deliveryThreads.push_back(std::this_thread::get_id());
            });
    }
    EXPECT_TRUE(delivered.empty()); // only through the event loop
    deliverUntil([&] { return delivered.size() == 3; });
    EXPECT_EQ(delivered, (std::vector<int>{0, 10, 20}));
    for (const std::thread::id& id : jobThreads)
        EXPECT_NE(id, owner);
    for (const std::thread::id& id : deliveryThreads)
        EXPECT_EQ(id, owner);
}

TEST_F(WorkerThreadTest, GoingDropsTheQueuedJobsWaitsForTheRunningOneAndDeliversNothing) {
    std::promise<void> started;
    std::promise<void> gate;
    bool finished = false;
    bool queuedRan = false;
    bool delivered = false;
    std::optional<WorkerThread> worker(std::in_place);
    worker->run<int>(
        [&] {
            started.set_value();
            gate.get_future().wait();
            finished = true;
            return 1;
        },
        [&](int) { delivered = true; });
    // The queued job opens the gate as it is dropped: the running job ends only while the
    // worker goes.
    worker->run<int>(
        [&] {
            queuedRan = true;
            return 2;
        },
        [&, opener = std::shared_ptr<void>(nullptr, [&](void*) { gate.set_value(); })](int) {
            delivered = true;
        });
    started.get_future().wait();
    worker.reset();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(queuedRan);
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}

} // namespace
} // namespace calden::pluginframe
