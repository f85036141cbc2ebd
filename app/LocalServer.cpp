/*
 * Answers method calls that arrive on bus paths under one base path, for clients that may use only
 * the instances they made. handleMessage() sorts a call by its path: a class's root path makes an
 * instance, another path must name an existing one. Work on translation instances runs as a job on
 * the caller's queue, and its result returns by a queued invocation to the server's thread, which
 * sends the reply; listener calls run at once. Jobs leave the maps and byte counts alone, as these
 * belong to the server's thread. Start() opens the server and Stop() undoes it.
 */
#include "app/LocalServer.h"

#include <algorithm>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QMetaObject>

#include "app/BusNames.h"
#include "device/CCallback.h"
#include "localization/CTranslateObj.h"

namespace calden {

namespace {

constexpr const char* kClassObjectInterface = "Calden.ClassObject";
constexpr const char* kInstanceInterface = "Calden.Instance";
constexpr const char* kTranslationInterface = "Calden.ZetFdtTranslation";
constexpr const char* kDtmTranslationInterface = "Calden.ZetFdtDtmTranslation";
constexpr const char* kTranslationEventInterface = "Calden.ZetFdtTranslationEvent";
constexpr const char* kAboutInterface = "Calden.ZetFdtAboutInformations";
constexpr const char* kListenerInterface = "Calden.EventListener";
constexpr const char* kBasePath = "/Calden";

constexpr const char* kUnknownObject = "org.freedesktop.DBus.Error.UnknownObject";
constexpr const char* kUnknownMethod = "org.freedesktop.DBus.Error.UnknownMethod";
constexpr const char* kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
constexpr const char* kAccessDenied = "Calden.Error.AccessDenied";
constexpr const char* kLimitExceeded = "Calden.Error.LimitExceeded";
constexpr const char* kNotAvailable = "Calden.Error.NotAvailable";

constexpr LocalServer::Class kClasses[] = {LocalServer::Class::TranslateObj,
                                           LocalServer::Class::Callback,
                                           LocalServer::Class::Application};

// A method an instance answers: its interface and the signature of its arguments.
struct Method {
    const char* interface;
    const char* member;
    const char* signature;
};

// callTranslationInstance() checks a call against this table before it reads any argument. A
// method added here also needs a branch there or in callSmall(), whose last case takes whatever is
// left over.
constexpr Method kTranslationMethods[] = {
    {kTranslationInterface, "GetTranslatedText", "s"},
    {kTranslationInterface, "GetLanguageCount", ""},
    {kTranslationInterface, "GetLanguageLcid", "i"},
    {kTranslationInterface, "SetCurrentLanguage", "u"},
    {kTranslationInterface, "LoadTranslationXml", "s"},
    {kTranslationInterface, "HasEntry", "s"},
    {kDtmTranslationInterface, "Initialize", ""},
    {kDtmTranslationInterface, "IsAvailable", ""},
    {kDtmTranslationInterface, "SelectLanguage", "u"},
    {kTranslationEventInterface, "OnLanguageChanged", "u"},
    {kAboutInterface, "GetAboutFile", ""},
};

// The description of one interface, cut from the interface file built into the program.
QString interfaceXml(const char* name) {
    // Read once, at the first call, and kept for the run. If the resource cannot be opened the
    // text stays empty and every interface is then described by an empty string.
    static const QString all = [] {
        QFile file(QStringLiteral(":/calden/dbus/Calden.interfaces.xml"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    const QString start = QStringLiteral("<interface name=\"%1\">").arg(QLatin1String(name));
    const qsizetype from = all.indexOf(start);
    if (from < 0)
        return {};
    const QString end = QStringLiteral("</interface>");
    const qsizetype to = all.indexOf(end, from);
    // The cut starts at the tag itself and so loses the indentation before it; the two spaces put
    // that back.
    return to < 0 ? QString()
                  : QStringLiteral("  ") + all.mid(from, to + end.size() - from) + u'\n';
}

QString childNode(const QString& name) {
    return QStringLiteral("  <node name=\"%1\"/>\n").arg(name);
}

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool fromVariant(VARIANT_BOOL value) {
    return value != VARIANT_FALSE;
}

// The method a message calls, the last that matches; null when none does. A message without
// an interface matches by its member alone.
const Method* translationMethod(const QDBusMessage& message) {
    const QString member = message.member();
    const Method* method = nullptr;
    for (const Method& candidate : kTranslationMethods) {
        if (member == QLatin1String(candidate.member) &&
            (message.interface().isEmpty() ||
             message.interface() == QLatin1String(candidate.interface)))
            method = &candidate;
    }
    return method;
}

// One less of what `owner` counts; the owner goes from the map at none.
void forget(std::map<QString, std::size_t>* counts, const QString& owner) {
    // An owner that is no longer counted is passed over: releaseClient() and Stop() may have
    // cleared the entry while a job was still on its way back.
    const auto found = counts->find(owner);
    if (found != counts->end() && --found->second == 0)
        counts->erase(found);
}

// The calls of a translation instance that cost little whatever their arguments.
QList<QVariant> callSmall(CTranslateObj& translation, const QString& member,
                          const QList<QVariant>& arguments) {
    // Runs on a pool thread. The at(0) calls below rely on the signature check made before the job
    // was posted. Each answer starts with the HRESULT, followed by the output value where the
    // method has one.
    VARIANT_BOOL flag = VARIANT_FALSE;
    if (member == QLatin1String("GetLanguageCount")) {
        std::int32_t count = 0;
        const HRESULT hr = translation.GetLanguageCount(&count);
        return {qint32{hr}, qint32{count}};
    }
    if (member == QLatin1String("GetLanguageLcid")) {
        std::uint32_t lcid = 0;
        const HRESULT hr = translation.GetLanguageLcid(arguments.at(0).toInt(), &lcid);
        return {qint32{hr}, quint32{lcid}};
    }
    if (member == QLatin1String("SetCurrentLanguage")) {
        const HRESULT hr = translation.SetCurrentLanguage(arguments.at(0).toUInt(), &flag);
        return {qint32{hr}, fromVariant(flag)};
    }
    if (member == QLatin1String("SelectLanguage")) {
        const HRESULT hr = translation.SelectLanguage(arguments.at(0).toUInt(), &flag);
        return {qint32{hr}, fromVariant(flag)};
    }
    if (member == QLatin1String("Initialize")) {
        const HRESULT hr = translation.Initialize(&flag);
        return {qint32{hr}, fromVariant(flag)};
    }
    if (member == QLatin1String("IsAvailable")) {
        const HRESULT hr = translation.IsAvailable(&flag);
        return {qint32{hr}, fromVariant(flag)};
    }
    if (member == QLatin1String("OnLanguageChanged"))
        return {qint32{translation.OnLanguageChanged(arguments.at(0).toUInt())}};
    // What remains is GetAboutFile, the one method of the table not named above or handled by the
    // caller itself.
    std::string text;
    const HRESULT hr = translation.GetAboutFile(&text);
    return {qint32{hr}, fromUtf8(text)};
}

QString tooMuch(const QString& member, const char* what, std::size_t bound) {
    // The two texts are filled in together and the number last: "CreateInstance", "a client holds
    // at most" and 8 give "CreateInstance: a client holds at most 8."
    return QStringLiteral("%1: %2 %3.").arg(member, QLatin1String(what)).arg(bound);
}

} // namespace

LocalServer::LocalServer(QDBusConnection connection, ClassObjectTable& classes,
                         const TranslationContext& translations,
                         std::function<std::shared_ptr<ComObject>()> makeApplication,
                         ServerBounds bounds)
    : connection_(std::move(connection)),
      classes_(classes), translations_{translations.settings, noUserServices_, translations.lock,
                                       translations.defaultDirectory, bounds.cacheBytes},
      makeApplication_(std::move(makeApplication)), bounds_(bounds),
      watcher_(new QDBusServiceWatcher(this)), claims_(new BusNameClaims(connection_, this)),
      queues_(bounds.threads) {
    // From here on connection_ is used, as the parameter has been moved from. Owners are added to
    // the watcher later, with their first instance.
    watcher_->setConnection(connection_);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    // A client that goes away, crashed or not, lets go of everything it held.
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this,
            [this](const QString& owner) { releaseClient(owner); });
}

LocalServer::~LocalServer() {
    Stop();
}

const char* LocalServer::BusName(Class which) {
    switch (which) {
    case Class::TranslateObj:
        return kTranslateObjBusName;
    case Class::Callback:
        return kCallbackBusName;
    case Class::Application:
        return kApplicationBusName;
    }
    return "";
}

const char* LocalServer::RootPath(Class which) {
    switch (which) {
    case Class::TranslateObj:
        return "/Calden/TranlateObj"; // Compatibility: the bus name's spelling (app/BusNames.h)
    case Class::Callback:
        return "/Calden/Callback";
    case Class::Application:
        return "/Calden/Application";
    }
    return "";
}

bool LocalServer::Start() {
    if (!connection_.isConnected())
        return false;
    // The objects first, so that a client that sees a name finds its objects.
    registered_ = connection_.registerVirtualObject(QString::fromLatin1(kBasePath), this,
                                                    QDBusConnection::SubPath);
    if (!registered_)
        return false;
    // The result of a claim is not looked at: a name held elsewhere is queued for, and the server
    // runs without it until then. The application name is claimed only when there is a way to make
    // its object.
    for (const Class which : kClasses) {
        if (which == Class::Application && !makeApplication_)
            continue;
        claims_->claim(QString::fromLatin1(BusName(which)));
    }
    return true;
}

void LocalServer::Stop() {
    // The calls that run end first; those that wait are not answered.
    queues_.stop();
    // The names go before the instances, the reverse of Start(), so that the names no longer lead
    // new clients here while the objects are being destroyed.
    claims_->releaseAll();
    instances_.clear();
    heldBy_.clear();
    waiting_.clear();
    heldBytes_ = 0;
    for (const QString& owner : watcher_->watchedServices())
        watcher_->removeWatchedService(owner);
    if (registered_)
        connection_.unregisterObject(QString::fromLatin1(kBasePath),
                                     QDBusConnection::UnregisterTree);
    registered_ = false;
}

bool LocalServer::HoldsBusName(Class which) const {
    return claims_->holds(QString::fromLatin1(BusName(which)));
}

QString LocalServer::introspect(const QString& path) const {
    QString xml;
    if (path == QLatin1String(kBasePath)) {
        for (const Class which : kClasses)
            xml += childNode(QString::fromLatin1(RootPath(which)).section(u'/', -1));
        return xml;
    }
    for (const Class which : kClasses) {
        if (path != QLatin1String(RootPath(which)))
            continue;
        xml += interfaceXml(kClassObjectInterface);
        const QString prefix = path + u'/';
        // The slash in the prefix keeps the root path itself out. For "/Calden/Callback/3" the
        // child is named "3". Instances of every client are listed, whoever asks.
        for (const auto& [instancePath, instance] : instances_) {
            if (instancePath.startsWith(prefix))
                xml += childNode(instancePath.mid(prefix.size()));
        }
        return xml;
    }
    const auto found = instances_.find(path);
    if (found == instances_.end())
        return xml;
    xml += interfaceXml(kInstanceInterface);
    if (found->second.kind == Class::TranslateObj) {
        for (const char* name : {kTranslationInterface, kDtmTranslationInterface,
                                 kTranslationEventInterface, kAboutInterface})
            xml += interfaceXml(name);
    } else if (found->second.kind == Class::Callback) {
        xml += interfaceXml(kListenerInterface);
    }
    return xml;
}

bool LocalServer::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    // True tells Qt that the message is taken, also when its reply comes later from a queue. False
    // leaves the message to Qt.
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    const QString interface = message.interface();
    // Introspection and the standard interfaces are answered by Qt from introspect().
    if (interface.startsWith(QLatin1String("org.freedesktop.DBus.")))
        return false;
    const QString path = message.path();
    const QString member = message.member();

    for (const Class which : kClasses) {
        if (path != QLatin1String(RootPath(which)))
            continue;
        // A call without an interface is accepted by its member name alone, as D-Bus lets a caller
        // leave the interface out. The same holds for instance methods below.
        if (member != QLatin1String("CreateInstance") ||
            (!interface.isEmpty() && interface != QLatin1String(kClassObjectInterface)))
            sendError(message, kUnknownMethod, QStringLiteral("No method %1 here.").arg(member));
        else if (!message.signature().isEmpty())
            sendError(message, kInvalidArgs, QStringLiteral("CreateInstance takes no arguments."));
        else
            createInstance(which, message);
        return true;
    }

    const auto found = instances_.find(path);
    if (found == instances_.end()) {
        sendError(message, kUnknownObject, QStringLiteral("No instance %1.").arg(path));
        return true;
    }
    // On an incoming call service() is the sender's unique connection name, the same value
    // createInstance() stored as the owner. Knowing another client's path is therefore not enough
    // to use its instance.
    if (found->second.owner != message.service()) {
        sendError(message, kAccessDenied,
                  QStringLiteral("The instance %1 belongs to another client.").arg(path));
        return true;
    }
    if (member == QLatin1String("Release") &&
        (interface.isEmpty() || interface == QLatin1String(kInstanceInterface))) {
        if (!message.signature().isEmpty()) {
            sendError(message, kInvalidArgs, QStringLiteral("Release takes no arguments."));
            return true;
        }
        // The reply goes out before the object ends, because the end of an application object can
        // close a hidden window and the program with it.
        sendReply(message, {});
        releaseInstance(path);
        return true;
    }
    // The call may release the instance meanwhile (a listener's window, a nested loop): the
    // object is kept alive for the call.
    const std::shared_ptr<ComObject> object = found->second.object;
    // Only translation calls are handed to a queue. A listener call is carried out before this
    // returns, and the application object has no methods of its own beyond Release.
    switch (found->second.kind) {
    case Class::TranslateObj:
        callTranslationInstance(path, found->second, message);
        break;
    case Class::Callback:
        callListenerInstance(*object, message);
        break;
    case Class::Application:
        sendError(message, kUnknownMethod, QStringLiteral("No method %1 here.").arg(member));
        break;
    }
    return true;
}

bool LocalServer::checkInstanceBounds(const QString& owner, const QDBusMessage& message) {
    // heldBy_ also counts translation instances still being made, and instancesMade_ adds them to
    // the total, so a burst of requests cannot pass the bounds before the first one is finished.
    // With a bound of 2 per client, one finished and one in the making refuse the third. The bound
    // on clients applies only to an owner without any count yet.
    const auto held = heldBy_.find(owner);
    QString reason;
    if (held != heldBy_.end() && held->second >= bounds_.instancesPerClient)
        reason = tooMuch(message.member(), "a client holds at most", bounds_.instancesPerClient);
    else if (held == heldBy_.end() && heldBy_.size() >= bounds_.clients)
        reason = tooMuch(message.member(), "clients with instances at most", bounds_.clients);
    else if (instances_.size() + instancesMade_ >= bounds_.instances)
        reason = tooMuch(message.member(), "instances of all clients at most", bounds_.instances);
    if (reason.isEmpty())
        return true;
    sendError(message, kLimitExceeded, reason);
    return false;
}

void LocalServer::createInstance(Class kind, const QDBusMessage& message) {
    const QString owner = message.service();
    // Every refusal is answered inside the check, so nothing more is sent here.
    if (!checkInstanceBounds(owner, message))
        return;
    if (kind == Class::TranslateObj) {
        createTranslation(message);
        return;
    }
    std::shared_ptr<ComObject> object;
    if (kind == Class::Callback) {
        classes_.createInstance(CLSID_Callback, ICallback::kIid, &object);
    } else {
        // Single use: the first client gets this process, the next one starts another.
        if (makeApplication_ && !applicationTaken_) {
            // The flag is set only when an object was really made, so a failed attempt leaves the
            // class open for another. Once it is set, a later request gets no object and is
            // answered with the error below; releasing the name again then does nothing.
            object = makeApplication_();
            applicationTaken_ = object != nullptr;
        }
        if (applicationTaken_)
            claims_->release(QString::fromLatin1(BusName(Class::Application)));
    }
    if (!object) {
        sendError(message, kNotAvailable,
                  QStringLiteral("%1 cannot make an instance.").arg(QLatin1String(BusName(kind))));
        return;
    }
    addInstance(kind, owner, std::move(object), 0, message);
}

// A translation instance loads the translation files: made off the window's thread, with its
// caches counted from the start and its document once it is loaded.
void LocalServer::createTranslation(const QDBusMessage& message) {
    // Each instance is charged for two caches at their full bound, whether or not they fill up.
    // finishQueuedCall() uses the same sum and has to stay in step with this one.
    const std::size_t caches = 2 * bounds_.cacheBytes;
    if (heldBytes_ + caches > bounds_.heldBytes) {
        sendError(
            message, kLimitExceeded,
            tooMuch(message.member(), "bytes held by all instances at most", bounds_.heldBytes));
        return;
    }
    const QString owner = message.service();
    // Three reservations are made before the job is posted: one instance for the client, one for
    // the total, and the caches. The queued step below takes back all three before it decides, as
    // addInstance() then counts the instance for good.
    ++heldBy_[owner];
    ++instancesMade_;
    heldBytes_ += caches;
    // Copied so that the job does not read a member of the server from a pool thread.
    const TranslationContext context = translations_;
    queues_.post(owner, [this, context, owner, message, caches] {
        std::shared_ptr<CTranslateObj> object = CTranslateObj::Create(context);
        // Measured on the pool thread, while nothing else can reach the new object yet.
        const std::size_t bytes = object->documentBytes();
        QMetaObject::invokeMethod(
            this,
            [this, object = std::move(object), owner, message, caches, bytes]() mutable {
                --instancesMade_;
                heldBytes_ -= caches;
                forget(&heldBy_, owner);
                // Checked again because the document's size was unknown before. With a bound of
                // 100, 90 held and caches of 8, the first check passes at 98; a document of 5 then
                // makes 103, and the new object is dropped with an error.
                if (heldBytes_ + caches + bytes > bounds_.heldBytes) {
                    sendError(message, kLimitExceeded,
                              tooMuch(message.member(), "bytes held by all instances at most",
                                      bounds_.heldBytes));
                    return;
                }
                addInstance(Class::TranslateObj, owner, std::move(object), caches + bytes, message);
            },
            Qt::QueuedConnection);
    });
}

void LocalServer::addInstance(Class kind, const QString& owner, std::shared_ptr<ComObject> object,
                              std::size_t bytes, const QDBusMessage& message) {
    // The number only counts up, so a path is not given to a second instance after the first has
    // been released. A late call on an old path finds nothing instead of someone else's object.
    const QString path =
        QStringLiteral("%1/%2").arg(QLatin1String(RootPath(kind))).arg(nextInstance_++);
    instances_[path] = Instance{kind, owner, std::move(object), bytes};
    heldBytes_ += bytes;
    ++heldBy_[owner];
    // An owner is watched from its first instance until its last one goes, so the check of the bus
    // below is made once per watch and not for each instance.
    if (!watcher_->watchedServices().contains(owner)) {
        watcher_->addWatchedService(owner);
        // A client that went away before the watch began is not reported by it.
        const QDBusConnectionInterface* bus = connection_.interface();
        if (bus != nullptr && !bus->isServiceRegistered(owner).value()) {
            // This removes the instance just added along with its accounts. No reply is sent, as
            // there is no one left to receive it.
            releaseClient(owner);
            return;
        }
    }
    sendReply(message, {QVariant::fromValue(QDBusObjectPath(path))});
}

void LocalServer::releaseInstance(const QString& path) {
    const auto found = instances_.find(path);
    if (found == instances_.end())
        return;
    const QString owner = found->second.owner;
    // Taken out of the map before it ends: its destruction may call back into the server.
    const Instance instance = std::move(found->second);
    instances_.erase(found);
    heldBytes_ -= instance.bytes;
    auto held = heldBy_.find(owner);
    // Instances in the making are part of this count, so the watch stays while one of them is
    // under way.
    if (held != heldBy_.end() && --held->second == 0) {
        heldBy_.erase(held);
        watcher_->removeWatchedService(owner);
    }
}

void LocalServer::releaseClient(const QString& owner) {
    // The paths are collected first because releaseInstance() erases from the map, which would
    // break a loop that runs over it.
    std::vector<QString> paths;
    for (const auto& [path, instance] : instances_) {
        if (instance.owner == owner)
            paths.push_back(path);
    }
    for (const QString& path : paths)
        releaseInstance(path);
    // Counts of instances still being made go too. When such an instance arrives, forget() finds
    // no entry, and addInstance() sees that the owner is gone from the bus and releases it again.
    heldBy_.erase(owner);
    watcher_->removeWatchedService(owner);
}

void LocalServer::callTranslationInstance(const QString& path, const Instance& instance,
                                          const QDBusMessage& message) {
    const QString member = message.member();
    const Method* const method = translationMethod(message);
    if (method == nullptr) {
        sendError(message, kUnknownMethod, QStringLiteral("No method %1 here.").arg(member));
        return;
    }
    // The exact signature is required, with no conversion between number types:
    // "SetCurrentLanguage" called with an "i" is refused because the table asks for "u". All later
    // reads of the arguments depend on this.
    if (message.signature() != QLatin1String(method->signature)) {
        sendError(message, kInvalidArgs,
                  QStringLiteral("%1 takes the arguments \"%2\".")
                      .arg(member, QLatin1String(method->signature)));
        return;
    }
    const auto waiting = waiting_.find(instance.owner);
    // The count covers the call that runs as well as those behind it, and it falls only when a
    // result is back on the server's thread. With a bound of 2, a third call is refused until one
    // has come back.
    if (waiting != waiting_.end() && waiting->second >= bounds_.callsWaiting) {
        sendError(message, kLimitExceeded,
                  tooMuch(member, "calls of a client waiting at most", bounds_.callsWaiting));
        return;
    }
    const QList<QVariant> arguments = message.arguments();
    std::string text;
    if (method->signature == std::string_view("s")) {
        const bool xml = member == QLatin1String("LoadTranslationXml");
        const std::size_t bound = xml ? bounds_.xmlBytes : bounds_.pathBytes;
        // Converted before the length check, so the bound counts UTF-8 bytes and not characters:
        // "ä" counts as 2.
        text = arguments.at(0).toString().toStdString();
        if (text.size() > bound) {
            sendError(message, kLimitExceeded, tooMuch(member, "bytes at most", bound));
            return;
        }
    }
    const std::size_t budget = bounds_.lookUpBudget;
    // The jobs capture the message and the bound by value, since they run after this method has
    // returned. An empty result from a look-up is what leads to this reply; an HRESULT, failed or
    // not, is passed on as a normal answer.
    const auto overBudget = [message, budget] {
        return message.createErrorReply(
            QString::fromLatin1(kLimitExceeded),
            tooMuch(message.member(), "nodes looked at in one look-up at most", budget));
    };
    const auto answer = [message](const QList<QVariant>& values) {
        return message.createReply(values);
    };

    if (member == QLatin1String("GetTranslatedText")) {
        runOnClientQueue(path, instance, 0, [=](CTranslateObj& translation) {
            std::string found;
            VARIANT_BOOL flag = VARIANT_FALSE;
            const std::optional<HRESULT> hr = translation.LookUpText(text, budget, &found, &flag);
            return hr ? answer({qint32{*hr}, fromUtf8(found), fromVariant(flag)}) : overBudget();
        });
    } else if (member == QLatin1String("HasEntry")) {
        runOnClientQueue(path, instance, 0, [=](CTranslateObj& translation) {
            VARIANT_BOOL flag = VARIANT_FALSE;
            const std::optional<HRESULT> hr = translation.LookUpEntry(text, budget, &flag);
            return hr ? answer({qint32{*hr}, fromVariant(flag)}) : overBudget();
        });
    } else if (member == QLatin1String("LoadTranslationXml")) {
        // The new tree may take what is left, up to a document's bound; the text waits too.
        const std::size_t left =
            bounds_.heldBytes - std::min(bounds_.heldBytes, heldBytes_ + text.size());
        // With a bound of 100, 70 held and a text of 10, 20 are left; a document bound of 50 then
        // allows a tree of 20. The reservation is 20 + 10 = 30, which brings the total to exactly
        // 100 until the call is finished.
        const std::size_t allowed = std::min(bounds_.documentBytes, left);
        runOnClientQueue(path, instance, allowed + text.size(), [=](CTranslateObj& translation) {
            VARIANT_BOOL flag = VARIANT_FALSE;
            const std::optional<HRESULT> hr =
                translation.LoadTranslationXmlWithin(text, allowed, &flag);
            if (!hr)
                return message.createErrorReply(
                    QString::fromLatin1(kLimitExceeded),
                    tooMuch(member, "bytes for the document's tree at most", allowed));
            return answer({qint32{*hr}, fromVariant(flag)});
        });
    } else if (member == QLatin1String("Initialize")) {
        // Loads the translation files again: room for a document is kept meanwhile.
        if (heldBytes_ + bounds_.documentBytes > bounds_.heldBytes) {
            sendError(message, kLimitExceeded,
                      tooMuch(member, "bytes held by all instances at most", bounds_.heldBytes));
            return;
        }
        runOnClientQueue(path, instance, bounds_.documentBytes, [=](CTranslateObj& translation) {
            return answer(callSmall(translation, member, arguments));
        });
    } else {
        // These calls reserve nothing, but they take the same queue as the others and so keep
        // their place among the client's calls.
        runOnClientQueue(path, instance, 0, [=](CTranslateObj& translation) {
            return answer(callSmall(translation, member, arguments));
        });
    }
}

void LocalServer::runOnClientQueue(const QString& path, const Instance& instance,
                                   std::size_t reserved,
                                   std::function<QDBusMessage(CTranslateObj&)> work) {
    // Reserved on the server's thread before the job is posted, so that the next message already
    // sees the higher total. finishQueuedCall() has to be given the same amount to take back.
    heldBytes_ += reserved;
    ++waiting_[instance.owner];
    // The job keeps its own reference, because the client may release the instance while the call
    // waits. The released path is then gone from the map, but the object lives until the call is
    // done.
    const std::shared_ptr<ComObject> object = instance.object;
    const QString owner = instance.owner;
    queues_.post(owner, [this, owner, path, object, reserved, work = std::move(work)] {
        // Only instances of the TranslateObj kind get here, and those are made by
        // createTranslation(), so the cast finds its type.
        auto& translation = dynamic_cast<CTranslateObj&>(*object);
        // The size is read right after the work, in the same job. Once this job ends, the client's
        // next one may change the document on another thread. The braces keep the order: work
        // first, then the size.
        Outcome outcome{work(translation), translation.documentBytes()};
        QMetaObject::invokeMethod(
            this,
            [this, owner, path, object, reserved, outcome = std::move(outcome)] {
                // The object travels back with the result, so the address compared in
                // finishQueuedCall() cannot meanwhile belong to a new object.
                forget(&waiting_, owner);
                finishQueuedCall(path, object.get(), reserved, outcome);
            },
            Qt::QueuedConnection);
    });
}

void LocalServer::finishQueuedCall(const QString& path, const ComObject* object,
                                   std::size_t reserved, const Outcome& outcome) {
    heldBytes_ -= reserved;
    const auto found = instances_.find(path);
    // A call of an instance that has gone meanwhile changes no account.
    if (found != instances_.end() && found->second.object.get() == object) {
        const std::size_t caches = 2 * bounds_.cacheBytes;
        // The instance's old charge is swapped for its new one. With caches of 20 and a document
        // that grows from 30 to 45, the charge goes from 50 to 65 and the total rises by 15. This
        // is done after every call, also one that reserved nothing.
        heldBytes_ = heldBytes_ - found->second.bytes + caches + outcome.documentBytes;
        found->second.bytes = caches + outcome.documentBytes;
    }
    // The reply is sent even if the instance was released meanwhile, since the client still waits
    // for its answer.
    connection_.send(outcome.reply);
}

void LocalServer::callListenerInstance(ComObject& object, const QDBusMessage& message) {
    std::shared_ptr<IEventListener> listener;
    const bool onEvent =
        message.member() == QLatin1String("OnEvent") &&
        (message.interface().isEmpty() || message.interface() == QLatin1String(kListenerInterface));
    // The interface is asked for only when the method fits. An object that does not offer it gets
    // the same answer as an unknown method.
    if (!onEvent || Failed(QueryInterface(object.shared_from_this(), &listener))) {
        sendError(message, kUnknownMethod,
                  QStringLiteral("No method %1 here.").arg(message.member()));
        return;
    }
    if (message.signature() != QLatin1String("s")) {
        sendError(message, kInvalidArgs, QStringLiteral("OnEvent takes one text."));
        return;
    }
    // Measured as UTF-8, the form in which the listener receives it. The array has to outlive the
    // call below, which passes only a view of it.
    const QByteArray event = message.arguments().at(0).toString().toUtf8();
    if (static_cast<std::size_t>(event.size()) > bounds_.eventBytes) {
        sendError(message, kLimitExceeded,
                  QStringLiteral("OnEvent takes at most %1 bytes.").arg(bounds_.eventBytes));
        return;
    }
    // Runs on the server's thread, so the client's reply waits until the listener has returned.
    const HRESULT hr = listener->OnEvent(std::string_view(event.constData(), event.size()));
    sendReply(message, {qint32{hr}});
}

void LocalServer::sendReply(const QDBusMessage& message, const QList<QVariant>& values) {
    connection_.send(message.createReply(values));
}

void LocalServer::sendError(const QDBusMessage& message, const char* error, const QString& text) {
    connection_.send(message.createErrorReply(QString::fromLatin1(error), text));
}

} // namespace calden
