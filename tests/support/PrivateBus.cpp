/*
 * Runs a dbus-daemon as a child process and hands out connections to it, with a helper that waits
 * for events from other processes. The constructor writes the configuration, starts the daemon and
 * blocks until it reports its address, which connect() then uses. The destructor closes the
 * connections before it stops the daemon.
 */
#include "support/PrivateBus.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace calden::test {

PrivateBus::PrivateBus(const std::map<QString, QString>& environment) {
    // Writing a file here makes the service directory exist before the daemon reads a
    // configuration that names it.
    directory_.write("services/.keep", "");
    directory_.write("session.conf",
                     "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                     "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                     "busconfig.dtd\">\n"
                     "<busconfig>\n"
                     "  <type>session</type>\n"
                     "  <listen>unix:tmpdir=" +
                         directory_.path() +
                         "</listen>\n"
                         "  <servicedir>" +
                         directory_.file("services") +
                         "</servicedir>\n"
                         "  <policy context=\"default\">\n"
                         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                         "    <allow eavesdrop=\"true\"/>\n"
                         "    <allow own=\"*\"/>\n"
                         "  </policy>\n"
                         "</busconfig>\n");
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : environment)
        variables.insert(name, value);
    daemon_.setProcessEnvironment(variables);
    // The address arrives on standard output (descriptor 1 below); kept apart, messages on
    // standard error cannot be read as the address.
    daemon_.setProcessChannelMode(QProcess::SeparateChannels);
    daemon_.start(
        QStringLiteral("dbus-daemon"),
        {QStringLiteral("--config-file=") + QString::fromStdString(directory_.file("session.conf")),
         QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted())
        return;
    // The daemon prints its address once it listens.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(30'000)) {
    }
    // The line ends in a newline, which trimmed() removes. When nothing came within the 30
    // seconds, the address stays empty.
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    for (const QString& name : connections_)
        QDBusConnection::disconnectFromBus(name);
    // Asks the daemon to end and gives it 10 seconds before killing it.
    daemon_.terminate();
    if (!daemon_.waitForFinished(10'000))
        daemon_.kill();
}

QDBusConnection PrivateBus::connect() {
    // The number is the count before this one is added, so the names run private-bus-0,
    // private-bus-1 and so on. Qt keeps connections by name, and a new name gives a new connection
    // instead of an existing one.
    connections_.push_back(QStringLiteral("private-bus-%1").arg(connections_.size()));
    return QDBusConnection::connectToBus(address_, connections_.back());
}

void PrivateBus::addService(const QString& busName, const QString& command) const {
    directory_.write("services/" + busName.toStdString() + ".service",
                     "[D-BUS Service]\nName=" + busName.toStdString() +
                         "\nExec=" + command.toStdString() + "\n");
}

} // namespace calden::test

namespace calden::test {

bool ProcessEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer check;
    // The condition announces nothing by itself, so it is polled every 20 ms while the loop
    // delivers events. `done` is called repeatedly and must bear that.
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || std::chrono::milliseconds(elapsed.elapsed()) > bound)
            loop.quit();
    });
    check.start(std::chrono::milliseconds(20));
    if (!done())
        loop.exec();
    // Asked once more, so a condition that holds by now counts even if the bound has passed.
    return done();
}

} // namespace calden::test
