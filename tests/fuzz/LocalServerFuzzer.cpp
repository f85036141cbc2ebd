// The local server's message handler, driven with method calls as other processes could send
// them: each input is a run of calls, each call made of bytes that choose its client (one of
// four connections), its object (a root object, an instance path, others), its interface and
// method (the served ones, unknown ones, none) and its arguments (texts, numbers, truth values
// in any number and order). The server is made with small bounds, so that inputs reach them.
//  - However the calls come, the server's own account never goes past its bounds: instances,
//    clients with instances, the memory its instances hold.
//  - Nothing a client sends reaches the user: the user services the server was given are
//    never asked anything.
//  - Once every client has released what it holds, no instance is left and its account and
//    the application lock are back at nothing.

#include <QCoreApplication>
#include <QDBusMessage>

#include "FuzzSupport.h"
#include "app/LocalServer.h"
#include "device/CCallback.h"
#include "localization/TranslationMerge.h"

using namespace calden;

namespace {

constexpr std::size_t kMaxCalls = 48;
constexpr int kClients = 4;
constexpr int kInstancePaths = 8;

const char* const kMaster = R"(<?xml version="1.0" encoding="utf-8"?>
<localization>
  <general><languages>
    <language lcid="1033" code="en"/><language lcid="1031" code="de"/><language lcid="7"/>
  </languages></general>
  <StringList>
    <Title><locale code="en">Title</locale><locale code="de">Titel</locale></Title>
    <AboutFile><locale code="en">About.htm</locale></AboutFile>
  </StringList>
</localization>
)";

const char* const kInterfaces[] = {
    "",
    "Calden.ClassObject",
    "Calden.Instance",
    "Calden.ZetFdtTranslation",
    "Calden.ZetFdtDtmTranslation",
    "Calden.ZetFdtTranslationEvent",
    "Calden.ZetFdtAboutInformations",
    "Calden.EventListener",
    "Calden.Nothing",
};
const char* const kMembers[] = {
    "CreateInstance",     "Release",         "GetTranslatedText",
    "GetLanguageCount",   "GetLanguageLcid", "SetCurrentLanguage",
    "LoadTranslationXml", "HasEntry",        "Initialize",
    "IsAvailable",        "SelectLanguage",  "OnLanguageChanged",
    "GetAboutFile",       "OnEvent",         "Bogus",
};
const char* const kRoots[] = {"/Calden/TranlateObj", "/Calden/Callback", "/Calden/Application",
                              "/Calden", "/Calden/TranlateObj/x"};

// Takes the input's bytes in order; past its end every read gives 0 and an empty text.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint32_t number() {
        std::uint32_t value = 0;
        for (int index = 0; index < 4; ++index)
            value = (value << 8) | byte();
        return value;
    }
    // A text of the length the next two bytes give, up to the input's end.
    QString text() {
        const std::size_t length = std::min<std::size_t>((byte() << 8) | byte(), size_ - at_);
        const auto* start = reinterpret_cast<const char*>(data_ + at_);
        at_ += length;
        return QString::fromUtf8(start, static_cast<qsizetype>(length));
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

template <typename T, std::size_t N>
const T& choose(const T (&choices)[N], std::uint8_t byte) {
    return choices[byte % N];
}

QString clientName(int index) {
    return QStringLiteral(":1.%1").arg(index);
}

QString instancePath(Reader& reader) {
    const std::uint8_t kind = reader.byte();
    if (kind % 4 == 0)
        return QString::fromLatin1(choose(kRoots, reader.byte()));
    const char* root = kind % 4 == 1 ? "/Calden/Callback" : "/Calden/TranlateObj";
    return QStringLiteral("%1/%2").arg(QLatin1String(root)).arg(reader.byte() % kInstancePaths);
}

QDBusMessage readCall(Reader& reader) {
    const QString client = clientName(reader.byte() % kClients);
    const QString path = instancePath(reader);
    const char* interface = choose(kInterfaces, reader.byte());
    const char* member = choose(kMembers, reader.byte());
    // The server takes the caller from the message's service, as the bus sets it.
    QDBusMessage message = QDBusMessage::createMethodCall(
        client, path, QString::fromLatin1(interface), QString::fromLatin1(member));
    QList<QVariant> arguments;
    for (int count = reader.byte() % 3; count > 0; --count) {
        switch (reader.byte() % 4) {
        case 0:
            arguments.append(reader.text());
            break;
        case 1:
            arguments.append(static_cast<qint32>(reader.number()));
            break;
        case 2:
            arguments.append(static_cast<quint32>(reader.number()));
            break;
        default:
            arguments.append(reader.byte() % 2 == 0);
            break;
        }
    }
    message.setArguments(arguments);
    return message;
}

ServerBounds smallBounds() {
    ServerBounds bounds;
    bounds.instancesPerClient = 3;
    bounds.instances = 6;
    bounds.clients = 3;
    bounds.callsWaiting = 4;
    bounds.pathBytes = 256;
    bounds.xmlBytes = 16 << 10;
    bounds.eventBytes = 1 << 10;
    bounds.lookUpBudget = 2000;
    bounds.cacheBytes = 4 << 10;
    bounds.documentBytes = 256 << 10;
    bounds.heldBytes = 1 << 20;
    return bounds;
}

// Lets the server's threads finish and their answers reach the server.
void settle(LocalServer& server) {
    while (!server.Queues().idle())
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::Scratch scratch;
    static const std::string directory = [] {
        scratch.write(kMasterTranslationFile, kMaster);
        return scratch.path() + "/";
    }();
    SettingsStore settings(fuzz::HivesIn(scratch));
    fuzz::SilentUserServices services;
    ApplicationLock lock;
    ClassObjectTable classes;
    classes.registerClass(CLSID_Callback, [] { return std::make_shared<CCallback>(); });
    const ServerBounds bounds = smallBounds();
    LocalServer server(QDBusConnection(QString()), classes,
                       TranslationContext{settings, services, lock, directory}, {}, bounds);
    const QDBusConnection none{QString()};

    Reader reader(data, size);
    for (std::size_t calls = 0; calls < kMaxCalls && !reader.done(); ++calls) {
        server.handleMessage(readCall(reader), none);
        settle(server);
        FUZZ_REQUIRE(server.InstanceCount() <= bounds.instances,
                     std::to_string(server.InstanceCount()));
        FUZZ_REQUIRE(server.ClientCount() <= bounds.clients, std::to_string(server.ClientCount()));
        FUZZ_REQUIRE(server.HeldBytes() <= bounds.heldBytes, std::to_string(server.HeldBytes()));
    }
    FUZZ_REQUIRE(services.messages == 0, services.lastMessage);

    // Every client lets go of every instance it may hold.
    for (int client = 0; client < kClients; ++client) {
        for (const char* root : {"/Calden/TranlateObj", "/Calden/Callback"}) {
            for (int number = 0; number < static_cast<int>(kMaxCalls) + 1; ++number) {
                server.handleMessage(
                    QDBusMessage::createMethodCall(
                        clientName(client),
                        QStringLiteral("%1/%2").arg(QLatin1String(root)).arg(number),
                        QStringLiteral("Calden.Instance"), QStringLiteral("Release")),
                    none);
            }
        }
    }
    settle(server);
    FUZZ_REQUIRE(server.InstanceCount() == 0, std::to_string(server.InstanceCount()));
    FUZZ_REQUIRE(server.HeldBytes() == 0, std::to_string(server.HeldBytes()));
    FUZZ_REQUIRE(server.ClientCount() == 0, std::to_string(server.ClientCount()));
    server.Stop();
    FUZZ_REQUIRE(lock.count() == 0, std::to_string(lock.count()));
    return 0;
}
