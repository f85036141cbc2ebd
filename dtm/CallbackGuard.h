#pragma once

#include <memory>
#include <utility>

namespace calden::pluginframe {

// Keeps callbacks that come late from reaching an owner that went, or that moved on: a
// callback it hands out runs only while the guard (a member of the owner) lives and no
// renew() came since it was made. For the owner's own thread: a callback from another thread
// is checked once it is back on it.
class CallbackGuard {
public:
    // What a callback holds of the guard: whether the owner is still there, and whether it is
    // still at the generation the ticket was taken in.
    class Ticket {
    public:
        bool ownerAlive() const { return !generation_.expired(); }
        bool current() const {
            const std::shared_ptr<int> now = generation_.lock();
            return now != nullptr && *now == taken_;
        }

    private:
        friend class CallbackGuard;
        explicit Ticket(const std::shared_ptr<int>& generation)
            : generation_(generation), taken_(*generation) {}
        std::weak_ptr<int> generation_;
        int taken_;
    };

    CallbackGuard() = default;
    CallbackGuard(const CallbackGuard&) = delete;
    CallbackGuard& operator=(const CallbackGuard&) = delete;

    // Makes every callback and ticket handed out so far stale.
    void renew() { ++*generation_; }

    Ticket ticket() const { return Ticket(generation_); }

    // `callback` that runs, with the arguments it is given, only while the ticket taken now is
    // current.
    template <typename Callback>
    auto guard(Callback callback) const {
        return [ticket = ticket(), callback = std::move(callback)](auto&&... arguments) mutable {
            if (ticket.current())
                callback(std::forward<decltype(arguments)>(arguments)...);
        };
    }

private:
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

} // namespace calden::pluginframe
