#pragma once

#include <map>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace calden {

// Who holds a bus name this program asked for: the process behind the connection, as the bus
// reports it.
struct NameHolder {
    QString busName;
    quint32 pid = 0; // 0 when the bus did not say
    QString program; // the process's name (/proc/<pid>/comm, else its executable's file name)

    bool operator==(const NameHolder&) const = default;
};

// The line the program writes to standard error about the names others hold ("calden: ...",
// with its line break); empty without holders.
std::string DescribeNameHolders(const std::vector<NameHolder>& holders);

// The name of a running process; empty when it cannot be read.
QString ProgramOfProcess(quint32 pid);

// The well-known names this process serves under. A name that another process holds is
// queued for: the bus hands it over as soon as that process lets go of it, and the program
// serves it from then on.
class BusNameClaims : public QObject {
    Q_OBJECT
public:
    explicit BusNameClaims(QDBusConnection connection, QObject* parent = nullptr);

    // Asks the bus for `name`; true when it is held now or queued for.
    bool claim(const QString& name);
    // Gives up the name, or the place in its queue.
    void release(const QString& name);
    void releaseAll();
    bool holds(const QString& name) const;
    // The holders of the names still queued for, as the bus reports them now.
    std::vector<NameHolder> holders() const;

private:
    void listenForHandOver();
    void acquired(const QString& name);
    void lost(const QString& name);

    QDBusConnection connection_;
    std::map<QString, bool> claims_; // each name asked for: whether this connection holds it
    bool listening_ = false;
};

} // namespace calden
