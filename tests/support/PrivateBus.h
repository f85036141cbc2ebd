#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <QProcess>
#include <QString>

#include "support/TemporaryDirectory.h"

namespace calden::test {

// A session bus of the test's own: a dbus-daemon with a configuration and a service directory
// in a temporary directory, so that tests never reach the user's bus. Programs the bus starts
// for a name (activation) get `environment` on top of the test's own.
class PrivateBus {
public:
    explicit PrivateBus(const std::map<QString, QString>& environment = {});
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon did not start.
    const QString& address() const { return address_; }
    // Writes the activation file of `busName`, which starts `command`.
    void addService(const QString& busName, const QString& command) const;
    // The folder the bus reads activation files from.
    std::string serviceDirectory() const { return directory_.file("services"); }
    // A new connection to the bus, as another process has it; closed with the bus.
    QDBusConnection connect();

private:
    TemporaryDirectory directory_;
    QProcess daemon_;
    QString address_;
    std::vector<QString> connections_;
};

} // namespace calden::test

namespace calden::test {

// Runs the event loop until `done` holds or `bound` has passed: for what another process (or
// the bus) sends at a time of its own. True when `done` held.
bool ProcessEventsUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds bound = std::chrono::seconds(60));

} // namespace calden::test
