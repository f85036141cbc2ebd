#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include "app/BusNameClaims.h"
#include "app/ClientQueues.h"
#include "localization/CTranslateObj.h"
#include "platform/ClassObjects.h"
#include "platform/ComObject.h"
#include "platform/NoUserServices.h"

class QDBusServiceWatcher;

namespace calden {

// What the local server's clients may hold or send, alone and together; a call over a bound is
// answered with Calden.Error.LimitExceeded, never with more memory or time.
struct ServerBounds {
    std::size_t instancesPerClient = 16;
    std::size_t instances = 64;         // of all clients together
    std::size_t clients = 32;           // connections that hold instances
    std::size_t callsWaiting = 16;      // per client, running or waiting for a thread
    std::size_t pathBytes = 4096;       // paths of GetTranslatedText and HasEntry
    std::size_t xmlBytes = 8 << 20;     // LoadTranslationXml's text
    std::size_t eventBytes = 1 << 20;   // OnEvent
    std::size_t lookUpBudget = 1 << 20; // nodes and attributes one look-up may look at
    // Memory: a translation instance's documents (XmlDocument::estimatedBytes) and its two
    // caches (each cacheBytes), over all instances; one loaded document at most documentBytes.
    std::size_t heldBytes = std::size_t{512} << 20;
    std::size_t documentBytes = std::size_t{192} << 20;
    std::size_t cacheBytes = std::size_t{256} << 10;
    int threads = 2; // for the translation instances' work
};

// The program's classes for other processes on the session bus. Each class has a bus name
// ("Calden.TranlateObj", ...) and a root object ("/Calden/TranlateObj", ...) whose
// CreateInstance makes an instance for the calling connection. An instance belongs to that
// connection: it ends with its Release or when the connection goes away, and calls from any
// other connection are refused. The interfaces are described in resources/dbus.
//
// Calls are checked on the window's thread (owner, arguments, bounds) and never touch the
// window. The translation instances' work (their creation, which loads the translation files,
// and every call) runs on ClientQueues, off the window's thread, each client's in order; the
// reply goes out from the window's thread when it is done. Their look-ups take only paths of
// the form of the system's own (ParseItemPath) and never reach XPath; each looks at no more
// than ServerBounds::lookUpBudget nodes. Nothing a client sends opens a window: the instances
// made here have no user services (NoUserServices), only results.
class LocalServer : public QDBusVirtualObject {
    Q_OBJECT
public:
    enum class Class { TranslateObj, Callback, Application };

    // `makeApplication`, when set, creates the automation object of "Calden.Application",
    // which is then served for one client only.
    // `classes` creates the event listener, `translations` is what the translation instances
    // for other processes are made with (their own user services and cache size replace its).
    LocalServer(QDBusConnection connection, ClassObjectTable& classes,
                const TranslationContext& translations,
                std::function<std::shared_ptr<ComObject>()> makeApplication = {},
                ServerBounds bounds = {});
    ~LocalServer() override;
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    // Registers the objects, then claims the bus names. False when the connection is not
    // there or the objects cannot be registered. A name that another process holds is no
    // failure: it is queued for and served here once that process lets go of it.
    bool Start();
    // Gives up the names, ends every instance and unregisters the objects.
    void Stop();

    static const char* BusName(Class which);
    static const char* RootPath(Class which);
    // Whether this process holds the class's bus name (another may hold it while this one waits).
    bool HoldsBusName(Class which) const;
    // The processes that hold names this server waits for.
    std::vector<NameHolder> NameHolders() const { return claims_->holders(); }
    std::size_t InstanceCount() const { return instances_.size(); }
    // The server's own account of what its clients hold: connections with instances, and the
    // memory of the translation instances (as ServerBounds::heldBytes counts it, with what
    // the calls that run have reserved).
    std::size_t ClientCount() const { return heldBy_.size(); }
    std::size_t HeldBytes() const { return heldBytes_; }
    // Where the clients' work runs; tests hold a client's queue with a job of their own to show
    // that the others are answered meanwhile.
    ClientQueues& Queues() { return queues_; }

    // QDBusVirtualObject
    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    struct Instance {
        Class kind;
        QString owner; // the unique name of the connection that created it
        std::shared_ptr<ComObject> object;
        std::size_t bytes = 0; // counted in heldBytes_
    };
    // What a translation instance's call gives back to the window's thread.
    struct Outcome {
        QDBusMessage reply;
        std::size_t documentBytes = 0;
    };

    // Whether `owner` may have one more instance within the bounds; answers the call with
    // Calden.Error.LimitExceeded when not.
    bool checkInstanceBounds(const QString& owner, const QDBusMessage& message);
    void createInstance(Class kind, const QDBusMessage& message);
    void createTranslation(const QDBusMessage& message);
    void addInstance(Class kind, const QString& owner, std::shared_ptr<ComObject> object,
                     std::size_t bytes, const QDBusMessage& message);
    void releaseInstance(const QString& path);
    void releaseClient(const QString& owner);
    void callTranslationInstance(const QString& path, const Instance& instance,
                                 const QDBusMessage& message);
    // Runs `work` on the owner's queue; `reserved` bytes are counted until it has ended.
    void runOnClientQueue(const QString& path, const Instance& instance, std::size_t reserved,
                          std::function<QDBusMessage(CTranslateObj&)> work);
    void finishQueuedCall(const QString& path, const ComObject* object, std::size_t reserved,
                          const Outcome& outcome);
    void callListenerInstance(ComObject& object, const QDBusMessage& message);
    void sendReply(const QDBusMessage& message, const QList<QVariant>& values);
    void sendError(const QDBusMessage& message, const char* error, const QString& text);

    QDBusConnection connection_;
    ClassObjectTable& classes_;
    NoUserServices noUserServices_;
    TranslationContext translations_;
    std::function<std::shared_ptr<ComObject>()> makeApplication_;
    ServerBounds bounds_;
    bool registered_ = false;
    bool applicationTaken_ = false;
    std::map<QString, Instance> instances_;  // by object path
    std::map<QString, std::size_t> heldBy_;  // instances per owner, with those being made
    std::map<QString, std::size_t> waiting_; // calls per owner that run or wait
    std::size_t instancesMade_ = 0;          // translation instances being made
    std::size_t heldBytes_ = 0;
    std::uint64_t nextInstance_ = 1;
    QDBusServiceWatcher* watcher_; // a child of this object
    BusNameClaims* claims_;        // a child of this object
    ClientQueues queues_;          // last: its jobs end before the rest goes
};

} // namespace calden
