/*
 * Asks the bus for well-known names, queues for those another connection holds, and keeps a map
 * from each name to whether this connection has it now. claim() fills the map, the two signal
 * handlers flip its flags as names change hands, and release() takes entries out. holders() asks
 * the bus afresh about the names still queued for, and DescribeNameHolders turns that answer into
 * one line of text.
 */
#include "app/BusNameClaims.h"

#include <filesystem>
#include <fstream>

#include <QDBusConnectionInterface>

namespace calden {

namespace {

std::string holderText(const NameHolder& holder) {
    if (holder.pid == 0)
        return "a process the bus does not name";
    std::string text = "process " + std::to_string(holder.pid);
    if (!holder.program.isEmpty())
        text += " (" + holder.program.toStdString() + ")";
    return text;
}

} // namespace

std::string DescribeNameHolders(const std::vector<NameHolder>& holders) {
    if (holders.empty())
        return {};
    std::string line = "calden: ";
    // Only the first entry carries the full verb: names A and B with pids 7 and 9 give "A is held
    // by process 7, B by process 9".
    for (std::size_t i = 0; i < holders.size(); ++i) {
        line += i == 0 ? "" : ", ";
        line += holders[i].busName.toStdString() + (i == 0 ? " is held by " : " by ") +
                holderText(holders[i]);
    }
    line += holders.size() == 1 ? "; this Calden takes the name when it is freed.\n"
                                : "; this Calden takes each name when it is freed.\n";
    return line;
}

QString ProgramOfProcess(quint32 pid) {
    const std::filesystem::path process = "/proc/" + std::to_string(pid);
    std::string name;
    // getline drops the line break that ends comm. Linux cuts this name to 15 characters, so a
    // longer one arrives shortened.
    if (std::ifstream comm(process / "comm"); std::getline(comm, name) && !name.empty())
        return QString::fromStdString(name);
    std::error_code error;
    // The overload with an error code does not throw when the process has ended or its link may
    // not be read.
    const std::filesystem::path executable = std::filesystem::read_symlink(process / "exe", error);
    return error ? QString() : QString::fromStdString(executable.filename().string());
}

BusNameClaims::BusNameClaims(QDBusConnection connection, QObject* parent)
    : QObject(parent), connection_(std::move(connection)) {}

bool BusNameClaims::claim(const QString& name) {
    QDBusConnectionInterface* bus = connection_.interface();
    if (bus == nullptr)
        return false;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus->registerService(name, QDBusConnectionInterface::QueueService,
                             QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() == QDBusConnectionInterface::ServiceNotRegistered)
        return false;
    // The entry must exist before listening starts, since acquired() and lost() pass over names
    // that are not in the map. A queued name is stored as false here.
    claims_[name] = reply.value() == QDBusConnectionInterface::ServiceRegistered;
    if (!claims_[name]) {
        listenForHandOver();
        // The holder may have gone before the hand-over was listened for.
        claims_[name] = bus->serviceOwner(name).value() == connection_.baseService();
    }
    return true;
}

void BusNameClaims::release(const QString& name) {
    const auto found = claims_.find(name);
    if (found == claims_.end())
        return;
    if (QDBusConnectionInterface* bus = connection_.interface())
        bus->unregisterService(name);
    claims_.erase(found); // `name` may be this entry's key: it goes last
}

void BusNameClaims::releaseAll() {
    // release() erases the entry even without a bus interface, so each round shortens the map and
    // the loop ends.
    while (!claims_.empty())
        release(claims_.begin()->first);
}

bool BusNameClaims::holds(const QString& name) const {
    const auto found = claims_.find(name);
    return found != claims_.end() && found->second;
}

std::vector<NameHolder> BusNameClaims::holders() const {
    std::vector<NameHolder> holders;
    QDBusConnectionInterface* bus = connection_.interface();
    if (bus == nullptr)
        return holders;
    for (const auto& [name, held] : claims_) {
        if (held)
            continue;
        const QDBusReply<QString> owner = bus->serviceOwner(name);
        // No owner, or this connection: the name was handed over meanwhile.
        if (!owner.isValid() || owner.value() == connection_.baseService())
            continue;
        const QDBusReply<uint> pid = bus->servicePid(owner.value());
        // Pid 0 keeps a holder in the list when the bus gives no pid for it; holderText() then
        // words it without a number.
        holders.push_back(pid.isValid() ? NameHolder{name, pid.value(), ProgramOfProcess(pid)}
                                        : NameHolder{name, 0, {}});
    }
    return holders;
}

// Only a program that had to queue listens: a normal start sends nothing more to the bus.
void BusNameClaims::listenForHandOver() {
    if (listening_)
        return;
    listening_ = true;
    QDBusConnectionInterface* bus = connection_.interface();
    connect(bus, &QDBusConnectionInterface::serviceRegistered, this, &BusNameClaims::acquired);
    connect(bus, &QDBusConnectionInterface::serviceUnregistered, this, &BusNameClaims::lost);
}

void BusNameClaims::acquired(const QString& name) {
    // The signals also report names of other programs, so a name that was not claimed is ignored
    // and not added.
    if (const auto found = claims_.find(name); found != claims_.end())
        found->second = true;
}

void BusNameClaims::lost(const QString& name) {
    if (const auto found = claims_.find(name); found != claims_.end())
        found->second = false;
}

} // namespace calden
