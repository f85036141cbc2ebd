#pragma once

#include <functional>

#include <QObject>

class QSocketNotifier;

namespace calden {

// Turns SIGTERM, SIGINT and SIGHUP (the end of the desktop session, a Ctrl+C, a service
// manager stopping the program) into a call on the event loop, so that the window closes the
// normal way and the open project is written back, instead of the process dying in the middle.
// One object at a time; the signals get their default handling back when it goes.
class TerminationRequests : public QObject {
public:
    explicit TerminationRequests(std::function<void()> onRequest);
    ~TerminationRequests() override;
    TerminationRequests(const TerminationRequests&) = delete;
    TerminationRequests& operator=(const TerminationRequests&) = delete;

private:
    std::function<void()> onRequest_;
    QSocketNotifier* notifier_ = nullptr; // a child of this object
};

} // namespace calden
