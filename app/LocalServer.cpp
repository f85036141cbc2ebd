#include "app/LocalServer.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QFile>

#include "app/BusNames.h"
#include "device/CCallback.h"
#include "localization/CTranslateObj.h"
#include "localization/ItemPath.h"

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

// Look-ups for other processes: only paths of the form of the system's own reach XPath, any
// other is not found.
HRESULT translatedText(CTranslateObj& translation, const std::string& path, std::string* text,
                       VARIANT_BOOL* found) {
    return IsPlainItemPath(path) ? translation.GetTranslatedText(path, text, found) : S_FALSE;
}

HRESULT hasEntry(CTranslateObj& translation, const std::string& path, VARIANT_BOOL* exists) {
    return IsPlainItemPath(path) ? translation.HasEntry(path, exists) : S_FALSE;
}

} // namespace

LocalServer::LocalServer(QDBusConnection connection, ClassObjectTable& classes,
                         std::function<std::shared_ptr<ComObject>()> makeApplication,
                         ServerBounds bounds)
    : connection_(std::move(connection)), classes_(classes),
      makeApplication_(std::move(makeApplication)), bounds_(bounds),
      watcher_(new QDBusServiceWatcher(this)), claims_(new BusNameClaims(connection_, this)) {
    watcher_->setConnection(connection_);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    // A client that goes away, crashed or not, lets go of everything it held.
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this,
            [this](const QString& owner) { releaseAllOf(owner); });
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
        return "/Calden/TranlateObj";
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
    for (const Class which : kClasses) {
        if (which == Class::Application && !makeApplication_)
            continue;
        claims_->claim(QString::fromLatin1(BusName(which)));
    }
    return true;
}

void LocalServer::Stop() {
    claims_->releaseAll();
    instances_.clear();
    heldBy_.clear();
    for (const QString& owner : watcher_->watchedServices())
        watcher_->removeWatchedService(owner);
    if (registered_)
        connection_.unregisterObject(QString::fromLatin1(kBasePath),
                                     QDBusConnection::UnregisterTree);
    registered_ = false;
}

bool LocalServer::Serves(Class which) const {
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
        if (member != QLatin1String("CreateInstance") ||
            (!interface.isEmpty() && interface != QLatin1String(kClassObjectInterface)))
            refuse(message, kUnknownMethod, QStringLiteral("No method %1 here.").arg(member));
        else if (!message.signature().isEmpty())
            refuse(message, kInvalidArgs, QStringLiteral("CreateInstance takes no arguments."));
        else
            createInstance(which, message);
        return true;
    }

    const auto found = instances_.find(path);
    if (found == instances_.end()) {
        refuse(message, kUnknownObject, QStringLiteral("No instance %1.").arg(path));
        return true;
    }
    if (found->second.owner != message.service()) {
        refuse(message, kAccessDenied,
               QStringLiteral("The instance %1 belongs to another client.").arg(path));
        return true;
    }
    if (member == QLatin1String("Release") &&
        (interface.isEmpty() || interface == QLatin1String(kInstanceInterface))) {
        if (!message.signature().isEmpty()) {
            refuse(message, kInvalidArgs, QStringLiteral("Release takes no arguments."));
            return true;
        }
        reply(message, {});
        release(path);
        return true;
    }
    // The call may release the instance meanwhile (a listener's window, a nested loop): the
    // object is kept alive for the call.
    const std::shared_ptr<ComObject> object = found->second.object;
    switch (found->second.kind) {
    case Class::TranslateObj:
        callTranslation(*object, message);
        break;
    case Class::Callback:
        callListener(*object, message);
        break;
    case Class::Application:
        refuse(message, kUnknownMethod, QStringLiteral("No method %1 here.").arg(member));
        break;
    }
    return true;
}

void LocalServer::createInstance(Class kind, const QDBusMessage& message) {
    const QString owner = message.service();
    std::size_t& held = heldBy_[owner];
    if (held >= bounds_.instancesPerClient) {
        refuse(
            message, kLimitExceeded,
            QStringLiteral("A client holds at most %1 instances.").arg(bounds_.instancesPerClient));
        return;
    }
    std::shared_ptr<ComObject> object;
    switch (kind) {
    case Class::TranslateObj:
        classes_.createInstance(CLSID_TranslateObj, ITranslateObj::kIid, &object);
        break;
    case Class::Callback:
        classes_.createInstance(CLSID_Callback, ICallback::kIid, &object);
        break;
    case Class::Application:
        // Single use: the first client gets this process, the next one starts another.
        if (makeApplication_ && !applicationTaken_) {
            object = makeApplication_();
            applicationTaken_ = object != nullptr;
        }
        if (applicationTaken_)
            claims_->release(QString::fromLatin1(BusName(Class::Application)));
        break;
    }
    if (!object) {
        refuse(message, kNotAvailable,
               QStringLiteral("%1 cannot make an instance.").arg(QLatin1String(BusName(kind))));
        return;
    }
    const QString path =
        QStringLiteral("%1/%2").arg(QLatin1String(RootPath(kind))).arg(nextInstance_++);
    instances_[path] = Instance{kind, owner, std::move(object)};
    ++held;
    if (!watcher_->watchedServices().contains(owner)) {
        watcher_->addWatchedService(owner);
        // A client that went away before the watch began is not reported by it.
        if (!connection_.interface()->isServiceRegistered(owner).value()) {
            releaseAllOf(owner);
            return;
        }
    }
    reply(message, {QVariant::fromValue(QDBusObjectPath(path))});
}

void LocalServer::release(const QString& path) {
    const auto found = instances_.find(path);
    if (found == instances_.end())
        return;
    const QString owner = found->second.owner;
    // Taken out of the map before it ends: its destruction may call back into the server.
    const Instance instance = std::move(found->second);
    instances_.erase(found);
    auto held = heldBy_.find(owner);
    if (held != heldBy_.end() && --held->second == 0) {
        heldBy_.erase(held);
        watcher_->removeWatchedService(owner);
    }
}

void LocalServer::releaseAllOf(const QString& owner) {
    std::vector<QString> paths;
    for (const auto& [path, instance] : instances_) {
        if (instance.owner == owner)
            paths.push_back(path);
    }
    for (const QString& path : paths)
        release(path);
    heldBy_.erase(owner);
    watcher_->removeWatchedService(owner);
}

void LocalServer::callTranslation(ComObject& object, const QDBusMessage& message) {
    auto* translation = dynamic_cast<CTranslateObj*>(&object);
    const QString member = message.member();
    const Method* const method = translationMethod(message);
    if (translation == nullptr || method == nullptr) {
        refuse(message, kUnknownMethod, QStringLiteral("No method %1 here.").arg(member));
        return;
    }
    if (message.signature() != QLatin1String(method->signature)) {
        refuse(message, kInvalidArgs,
               QStringLiteral("%1 takes the arguments \"%2\".")
                   .arg(member, QLatin1String(method->signature)));
        return;
    }
    const QList<QVariant> arguments = message.arguments();
    const auto textArgument = [&](std::size_t bound, std::string* text) {
        const QByteArray utf8 = arguments.at(0).toString().toUtf8();
        if (static_cast<std::size_t>(utf8.size()) > bound) {
            refuse(message, kLimitExceeded,
                   QStringLiteral("%1 takes at most %2 bytes.").arg(member).arg(bound));
            return false;
        }
        *text = utf8.toStdString();
        return true;
    };

    VARIANT_BOOL flag = VARIANT_FALSE;
    std::string text;
    if (member == QLatin1String("GetTranslatedText")) {
        std::string path;
        if (!textArgument(bounds_.pathBytes, &path))
            return;
        const HRESULT hr = translatedText(*translation, path, &text, &flag);
        reply(message, {qint32{hr}, fromUtf8(text), fromVariant(flag)});
    } else if (member == QLatin1String("HasEntry")) {
        std::string path;
        if (!textArgument(bounds_.pathBytes, &path))
            return;
        const HRESULT hr = hasEntry(*translation, path, &flag);
        reply(message, {qint32{hr}, fromVariant(flag)});
    } else if (member == QLatin1String("LoadTranslationXml")) {
        std::string xml;
        if (!textArgument(bounds_.xmlBytes, &xml))
            return;
        const HRESULT hr = translation->LoadTranslationXml(xml, &flag);
        reply(message, {qint32{hr}, fromVariant(flag)});
    } else if (member == QLatin1String("GetLanguageCount")) {
        std::int32_t count = 0;
        const HRESULT hr = translation->GetLanguageCount(&count);
        reply(message, {qint32{hr}, qint32{count}});
    } else if (member == QLatin1String("GetLanguageLcid")) {
        std::uint32_t lcid = 0;
        const HRESULT hr = translation->GetLanguageLcid(arguments.at(0).toInt(), &lcid);
        reply(message, {qint32{hr}, quint32{lcid}});
    } else if (member == QLatin1String("SetCurrentLanguage")) {
        const HRESULT hr = translation->SetCurrentLanguage(arguments.at(0).toUInt(), &flag);
        reply(message, {qint32{hr}, fromVariant(flag)});
    } else if (member == QLatin1String("SelectLanguage")) {
        const HRESULT hr = translation->SelectLanguage(arguments.at(0).toUInt(), &flag);
        reply(message, {qint32{hr}, fromVariant(flag)});
    } else if (member == QLatin1String("Initialize")) {
        const HRESULT hr = translation->Initialize(&flag);
        reply(message, {qint32{hr}, fromVariant(flag)});
    } else if (member == QLatin1String("IsAvailable")) {
        const HRESULT hr = translation->IsAvailable(&flag);
        reply(message, {qint32{hr}, fromVariant(flag)});
    } else if (member == QLatin1String("OnLanguageChanged")) {
        reply(message, {qint32{translation->OnLanguageChanged(arguments.at(0).toUInt())}});
    } else if (member == QLatin1String("GetAboutFile")) {
        const HRESULT hr = translation->GetAboutFile(&text);
        reply(message, {qint32{hr}, fromUtf8(text)});
    }
}

void LocalServer::callListener(ComObject& object, const QDBusMessage& message) {
    std::shared_ptr<IEventListener> listener;
    const bool onEvent =
        message.member() == QLatin1String("OnEvent") &&
        (message.interface().isEmpty() || message.interface() == QLatin1String(kListenerInterface));
    if (!onEvent || Failed(QueryInterface(object.shared_from_this(), &listener))) {
        refuse(message, kUnknownMethod, QStringLiteral("No method %1 here.").arg(message.member()));
        return;
    }
    if (message.signature() != QLatin1String("s")) {
        refuse(message, kInvalidArgs, QStringLiteral("OnEvent takes one text."));
        return;
    }
    const QByteArray event = message.arguments().at(0).toString().toUtf8();
    if (static_cast<std::size_t>(event.size()) > bounds_.eventBytes) {
        refuse(message, kLimitExceeded,
               QStringLiteral("OnEvent takes at most %1 bytes.").arg(bounds_.eventBytes));
        return;
    }
    const HRESULT hr = listener->OnEvent(std::string_view(event.constData(), event.size()));
    reply(message, {qint32{hr}});
}

void LocalServer::reply(const QDBusMessage& message, const QList<QVariant>& values) {
    connection_.send(message.createReply(values));
}

void LocalServer::refuse(const QDBusMessage& message, const char* error, const QString& text) {
    connection_.send(message.createErrorReply(QString::fromLatin1(error), text));
}

} // namespace calden
