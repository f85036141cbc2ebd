#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <QDBusVirtualObject>

#include "app/BusNameClaims.h"
#include "platform/ClassObjects.h"
#include "platform/ComObject.h"

class QDBusServiceWatcher;

namespace calden {

// What one client of the local server may hold or send; a call over a bound is answered
// with an error, never with more memory.
struct ServerBounds {
    std::size_t instancesPerClient = 16;
    std::size_t pathBytes = 4096;     // paths of GetTranslatedText and HasEntry
    std::size_t xmlBytes = 8 << 20;   // LoadTranslationXml
    std::size_t eventBytes = 1 << 20; // OnEvent
};

// The program's classes for other processes on the session bus. Each class has a bus name
// ("Calden.TranlateObj", ...) and a root object ("/Calden/TranlateObj", ...) whose
// CreateInstance makes an instance for the calling connection. An instance belongs to that
// connection: it ends with its Release or when the connection goes away, and calls from any
// other connection are refused. The interfaces are described in resources/dbus.
//
// Calls are answered from the event loop without touching the main window, so they may also
// arrive while a device command waits. Item paths of GetTranslatedText and HasEntry must have
// the form of the system's own (IsPlainItemPath); any other is answered as not found, so that no
// client can hold the window up with a costly XPath.
class LocalServer : public QDBusVirtualObject {
    Q_OBJECT
public:
    enum class Class { TranslateObj, Callback, Application };

    // `classes` creates the translation service and the event listener;
    // `makeApplication`, when set, creates the automation object of "Calden.Application",
    // which is then served for one client only.
    LocalServer(QDBusConnection connection, ClassObjectTable& classes,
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
    // Whether this process holds the class's name.
    bool Serves(Class which) const;
    // The processes that hold names this server waits for.
    std::vector<NameHolder> NameHolders() const { return claims_->holders(); }
    std::size_t InstanceCount() const { return instances_.size(); }

    // QDBusVirtualObject
    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    struct Instance {
        Class kind;
        QString owner; // the unique name of the connection that created it
        std::shared_ptr<ComObject> object;
    };

    void createInstance(Class kind, const QDBusMessage& message);
    void release(const QString& path);
    void releaseAllOf(const QString& owner);
    void callTranslation(ComObject& object, const QDBusMessage& message);
    void callListener(ComObject& object, const QDBusMessage& message);
    void reply(const QDBusMessage& message, const QList<QVariant>& values);
    void refuse(const QDBusMessage& message, const char* error, const QString& text);

    QDBusConnection connection_;
    ClassObjectTable& classes_;
    std::function<std::shared_ptr<ComObject>()> makeApplication_;
    ServerBounds bounds_;
    bool registered_ = false;
    bool applicationTaken_ = false;
    std::map<QString, Instance> instances_; // by object path
    std::map<QString, std::size_t> heldBy_; // instances per owner
    std::uint64_t nextInstance_ = 1;
    QDBusServiceWatcher* watcher_; // a child of this object
    BusNameClaims* claims_;        // a child of this object
};

} // namespace calden
