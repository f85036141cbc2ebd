// The local server on a bus of the test's own, with clients on connections of their own.

#include "app/LocalServer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/CCaldenDlgAutoProxy.h"
#include "device/CCallback.h"
#include "support/MainWindowFixture.h"
#include "support/PrivateBus.h"

namespace calden {
namespace {

using ::testing::HasSubstr;

constexpr const char* kTranslation = "Calden.ZetFdtTranslation";

class LocalServerTest : public testing::Test, public test::MainWindowFixture {
protected:
    LocalServerTest() {
        classes.registerClass(CLSID_Callback, [] { return std::make_shared<CCallback>(); });
    }
    ~LocalServerTest() override { server.reset(); }

    void startServer(std::function<std::shared_ptr<ComObject>()> makeApplication = {}) {
        serverConnection = bus.connect();
        server = std::make_unique<LocalServer>(serverConnection, classes,
                                               std::move(makeApplication), bounds);
        ASSERT_TRUE(server->Start());
    }

    // A call as another process makes it; the server answers from this thread's loop.
    static QDBusMessage call(QDBusConnection& client, LocalServer::Class which, const QString& path,
                             const char* interface, const char* member,
                             const QList<QVariant>& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QString::fromLatin1(LocalServer::BusName(which)), path, QString::fromLatin1(interface),
            QString::fromLatin1(member));
        message.setArguments(arguments);
        return client.call(message, QDBus::BlockWithGui, 30'000);
    }
    static QString create(QDBusConnection& client, LocalServer::Class which) {
        const QDBusMessage reply =
            call(client, which, QString::fromLatin1(LocalServer::RootPath(which)),
                 "Calden.ClassObject", "CreateInstance");
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
            return {};
        return reply.arguments().at(0).value<QDBusObjectPath>().path();
    }
    test::PrivateBus bus;
    ServerBounds bounds;
    QDBusConnection serverConnection{QString()};
    std::unique_ptr<LocalServer> server;
};

TEST_F(LocalServerTest, ATranslationInstanceAnswersAsTheObjectDoesInProcess) {
    ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon";
    startServer();
    EXPECT_TRUE(server->Serves(LocalServer::Class::TranslateObj));
    EXPECT_TRUE(server->Serves(LocalServer::Class::Callback));
    EXPECT_FALSE(server->Serves(LocalServer::Class::Application));
    QDBusConnection client = bus.connect();
    const QString instance = create(client, LocalServer::Class::TranslateObj);
    ASSERT_FALSE(instance.isEmpty());
    const auto local = setup.create();

    const char* const paths[] = {
        R"(localization/ActiveXList/ActiveX[@classname="MainWindow"]/Title)",
        R"(localization/ActiveXList/ActiveX[@classname="MainWindow"]/Menu[@name="Main"]/Menu[@position="0"]/Text)",
        "localization/UserMessages/Message[@resId=\"102\"]",
        "localization/nothing/here",
        "/localization/DTM/EnumerationList/Enumeration[@parId='Damping'][ @id = 'On' ]",
        "localization/general/languages/language[@lcid]",
    };
    for (const std::uint32_t lcid : {1033u, 1031u, 1036u, 4242u}) {
        SCOPED_TRACE(lcid);
        VARIANT_BOOL ok = VARIANT_FALSE;
        const HRESULT setHere = local->SetCurrentLanguage(lcid, &ok);
        const QDBusMessage set = call(client, LocalServer::Class::TranslateObj, instance,
                                      kTranslation, "SetCurrentLanguage", {lcid});
        ASSERT_EQ(set.arguments().size(), 2) << set.errorMessage().toStdString();
        EXPECT_EQ(set.arguments().at(0).toInt(), setHere);
        EXPECT_EQ(set.arguments().at(1).toBool(), ok != VARIANT_FALSE);
        for (const char* path : paths) {
            SCOPED_TRACE(path);
            std::string text;
            VARIANT_BOOL found = VARIANT_FALSE;
            const HRESULT here = local->GetTranslatedText(path, &text, &found);
            const QDBusMessage there =
                call(client, LocalServer::Class::TranslateObj, instance, kTranslation,
                     "GetTranslatedText", {QString::fromUtf8(path)});
            ASSERT_EQ(there.arguments().size(), 3) << there.errorMessage().toStdString();
            EXPECT_EQ(there.arguments().at(0).toInt(), here);
            EXPECT_EQ(there.arguments().at(1).toString().toStdString(), text);
            EXPECT_EQ(there.arguments().at(2).toBool(), found != VARIANT_FALSE);

            VARIANT_BOOL exists = VARIANT_FALSE;
            const HRESULT hasHere = local->HasEntry(path, &exists);
            const QDBusMessage has = call(client, LocalServer::Class::TranslateObj, instance,
                                          kTranslation, "HasEntry", {QString::fromUtf8(path)});
            ASSERT_EQ(has.arguments().size(), 2);
            EXPECT_EQ(has.arguments().at(0).toInt(), hasHere);
            EXPECT_EQ(has.arguments().at(1).toBool(), exists != VARIANT_FALSE);
        }
    }
    const QDBusMessage count =
        call(client, LocalServer::Class::TranslateObj, instance, kTranslation, "GetLanguageCount");
    ASSERT_EQ(count.arguments().size(), 2);
    EXPECT_EQ(count.arguments().at(1).toInt(), 3);
    const QDBusMessage about = call(client, LocalServer::Class::TranslateObj, instance,
                                    "Calden.ZetFdtAboutInformations", "GetAboutFile");
    ASSERT_EQ(about.arguments().size(), 2);
    EXPECT_THAT(about.arguments().at(1).toString().toStdString(), HasSubstr("AboutFile_"));
}

// Other processes reach the XPath engine only with paths of the form of the system's own item
// paths: any other, such as one that takes seconds to evaluate, is answered at once as not
// found. The window's own object still evaluates what it is given.
TEST_F(LocalServerTest, PathsOfAnyOtherFormAreNotFoundForOtherProcesses) {
    ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon";
    startServer();
    QDBusConnection client = bus.connect();
    const QString instance = create(client, LocalServer::Class::TranslateObj);
    ASSERT_FALSE(instance.isEmpty());

    const char* const paths[] = {
        "//*[count(//*[count(//*) > 0]) > 0]",
        "//locale",
        "localization/*",
        "localization/UserMessages/Message[1]",
        "localization/UserMessages/Message[@resId=\"102\" or 1]",
        "localization/UserMessages/..",
        "localization | //Message",
        "localization/[broken",
        "localization/UserMessages/Message[@resId=\"102]",
        "",
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        const QDBusMessage text =
            call(client, LocalServer::Class::TranslateObj, instance, kTranslation,
                 "GetTranslatedText", {QString::fromUtf8(path)});
        ASSERT_EQ(text.arguments().size(), 3) << text.errorMessage().toStdString();
        EXPECT_EQ(text.arguments().at(0).toInt(), S_FALSE);
        EXPECT_FALSE(text.arguments().at(2).toBool());
        const QDBusMessage has = call(client, LocalServer::Class::TranslateObj, instance,
                                      kTranslation, "HasEntry", {QString::fromUtf8(path)});
        ASSERT_EQ(has.arguments().size(), 2);
        EXPECT_EQ(has.arguments().at(0).toInt(), S_FALSE);
        EXPECT_FALSE(has.arguments().at(1).toBool());
    }

    const auto local = setup.create();
    VARIANT_BOOL exists = VARIANT_FALSE;
    EXPECT_EQ(local->HasEntry("//locale", &exists), S_OK);
    EXPECT_NE(exists, VARIANT_FALSE);
}

TEST_F(LocalServerTest, MalformedAndForeignCallsGetAnErrorAndChangeNothing) {
    ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon";
    bounds.instancesPerClient = 2;
    startServer();
    QDBusConnection owner = bus.connect();
    QDBusConnection stranger = bus.connect();
    const QString instance = create(owner, LocalServer::Class::TranslateObj);
    const QString listener = create(owner, LocalServer::Class::Callback);
    ASSERT_FALSE(instance.isEmpty());
    ASSERT_FALSE(listener.isEmpty());
    const int locks = setup.lock.count();

    struct Case {
        const char* name;
        QDBusConnection* client;
        QString path;
        const char* interface;
        const char* member;
        QList<QVariant> arguments;
        const char* error;
    };
    const Case cases[] = {
        {"another client's instance",
         &stranger,
         instance,
         kTranslation,
         "GetLanguageCount",
         {},
         "Calden.Error.AccessDenied"},
        {"another client's release",
         &stranger,
         instance,
         "Calden.Instance",
         "Release",
         {},
         "Calden.Error.AccessDenied"},
        {"an unknown instance",
         &owner,
         instance + QStringLiteral("0"),
         kTranslation,
         "GetLanguageCount",
         {},
         "org.freedesktop.DBus.Error.UnknownObject"},
        {"a wrong type",
         &owner,
         instance,
         kTranslation,
         "GetLanguageLcid",
         {QStringLiteral("one")},
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"a missing argument",
         &owner,
         instance,
         kTranslation,
         "HasEntry",
         {},
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"an unknown method",
         &owner,
         instance,
         kTranslation,
         "DeleteEverything",
         {},
         "org.freedesktop.DBus.Error.UnknownMethod"},
        {"an oversized path",
         &owner,
         instance,
         kTranslation,
         "GetTranslatedText",
         {QString(5000, u'a')},
         "Calden.Error.LimitExceeded"},
        {"an oversized event",
         &owner,
         listener,
         "Calden.EventListener",
         "OnEvent",
         {QString(2 << 20, u'e')},
         "Calden.Error.LimitExceeded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QDBusMessage reply = call(*c.client, LocalServer::Class::TranslateObj, c.path,
                                        c.interface, c.member, c.arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName().toStdString(), c.error);
    }
    // Over the number of instances a client may hold.
    const QDBusMessage third =
        call(owner, LocalServer::Class::TranslateObj, QStringLiteral("/Calden/TranlateObj"),
             "Calden.ClassObject", "CreateInstance");
    EXPECT_EQ(third.errorName().toStdString(), "Calden.Error.LimitExceeded");

    EXPECT_EQ(server->InstanceCount(), 2u);
    EXPECT_EQ(setup.lock.count(), locks);
    const QDBusMessage still =
        call(owner, LocalServer::Class::TranslateObj, instance, kTranslation, "GetLanguageCount");
    EXPECT_EQ(still.type(), QDBusMessage::ReplyMessage);
}

TEST_F(LocalServerTest, InstancesEndWithReleaseOrWithTheirClient) {
    ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon";
    startServer();
    const int before = setup.lock.count();
    QDBusConnection client = bus.connect();
    const QString first = create(client, LocalServer::Class::TranslateObj);
    const QString second = create(client, LocalServer::Class::TranslateObj);
    const QString listener = create(client, LocalServer::Class::Callback);
    ASSERT_FALSE(listener.isEmpty());
    EXPECT_EQ(setup.lock.count(), before + 2) << "each translation instance holds the lock";

    // A listener without a window takes events and ignores them.
    const QDBusMessage event =
        call(client, LocalServer::Class::Callback, listener, "Calden.EventListener", "OnEvent",
             {QString::fromUtf8(test::dtmState("PT-101", "configured"))});
    ASSERT_EQ(event.arguments().size(), 1);
    EXPECT_EQ(event.arguments().at(0).toInt(), S_OK);

    EXPECT_EQ(
        call(client, LocalServer::Class::TranslateObj, first, "Calden.Instance", "Release").type(),
        QDBusMessage::ReplyMessage);
    EXPECT_EQ(setup.lock.count(), before + 1);
    EXPECT_EQ(
        call(client, LocalServer::Class::TranslateObj, first, kTranslation, "GetLanguageCount")
            .errorName()
            .toStdString(),
        "org.freedesktop.DBus.Error.UnknownObject");

    // The client goes away, as a crashed one does: what it held ends.
    const QString name = client.name();
    client = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(name);
    EXPECT_TRUE(test::ProcessEventsUntil([&] { return server->InstanceCount() == 0; }));
    EXPECT_EQ(setup.lock.count(), before);
    (void)second;
}

TEST_F(LocalServerTest, TheApplicationObjectServesOneClientAndHoldsTheWindow) {
    ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon";
    auto window = makeWindow();
    startServer([&] { return std::make_shared<CCaldenDlgAutoProxy>(setup.lock, window.get()); });
    ASSERT_TRUE(server->Serves(LocalServer::Class::Application));
    QDBusConnection client = bus.connect();
    QDBusConnection next = bus.connect();

    bool hiddenAndRunning = false;
    QTimer::singleShot(0, window.get(), [&] {
        const QString proxy = create(client, LocalServer::Class::Application);
        EXPECT_FALSE(proxy.isEmpty());
        EXPECT_NE(window->automationProxy(), nullptr);
        // Single use: the name goes, so that the next client starts another program.
        EXPECT_FALSE(server->Serves(LocalServer::Class::Application));
        EXPECT_TRUE(create(next, LocalServer::Class::Application).isEmpty());

        window->close();
        hiddenAndRunning = window->isHidden();
        // The client lets go, on the connection it knows now that the name has gone: the
        // hidden window ends, and with it the program's loop.
        QDBusMessage release = QDBusMessage::createMethodCall(serverConnection.baseService(), proxy,
                                                              QStringLiteral("Calden.Instance"),
                                                              QStringLiteral("Release"));
        EXPECT_EQ(client.call(release, QDBus::BlockWithGui).type(), QDBusMessage::ReplyMessage);
    });
    EXPECT_EQ(window->Run(), QDialog::Rejected);
    EXPECT_TRUE(hiddenAndRunning);
    EXPECT_EQ(window->automationProxy(), nullptr);
}

TEST_F(LocalServerTest, ASecondProgramNamesTheHolderAndTakesTheNamesWhenTheyAreFreed) {
    ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon";
    startServer();
    LocalServer second(bus.connect(), classes);
    EXPECT_TRUE(second.Start()) << "a second program runs all the same";
    EXPECT_FALSE(second.Serves(LocalServer::Class::TranslateObj));
    EXPECT_FALSE(second.Serves(LocalServer::Class::Callback));
    EXPECT_TRUE(server->Serves(LocalServer::Class::TranslateObj));

    // The holder is this test's own process, which the system names after its program.
    const std::vector<NameHolder> holders = second.NameHolders();
    ASSERT_EQ(holders.size(), 2U);
    const auto self = static_cast<quint32>(QCoreApplication::applicationPid());
    for (const auto& [holder, name] :
         {std::pair{holders[0], "Calden.Callback"}, std::pair{holders[1], "Calden.TranlateObj"}}) {
        EXPECT_EQ(holder.busName, QString::fromLatin1(name));
        EXPECT_EQ(holder.pid, self);
        EXPECT_FALSE(holder.program.isEmpty());
        EXPECT_TRUE(QCoreApplication::applicationName().startsWith(holder.program))
            << holder.program.toStdString();
    }

    // The first one ends: the bus hands the names over, and clients reach the second.
    server->Stop();
    EXPECT_TRUE(test::ProcessEventsUntil([&] {
        return second.Serves(LocalServer::Class::TranslateObj) &&
               second.Serves(LocalServer::Class::Callback);
    }));
    EXPECT_TRUE(second.NameHolders().empty());
    QDBusConnection client = bus.connect();
    const QDBusMessage reply =
        call(client, LocalServer::Class::TranslateObj, QStringLiteral("/Calden/TranlateObj"),
             "Calden.ClassObject", "CreateInstance");
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(second.InstanceCount(), 1U);
}

TEST(NameHoldersLine, SaysEachNameWithItsProcess) {
    const struct {
        const char* name;
        std::vector<NameHolder> holders;
        std::string line;
    } cases[] = {
        {"none", {}, ""},
        {"one name",
         {{QStringLiteral("Calden.TranlateObj"), 4242, QStringLiteral("calden")}},
         "calden: Calden.TranlateObj is held by process 4242 (calden); this Calden takes the name "
         "when it is freed.\n"},
        {"two names, one process without a known program",
         {{QStringLiteral("Calden.Callback"), 17, QStringLiteral("python3")},
          {QStringLiteral("Calden.TranlateObj"), 18, {}}},
         "calden: Calden.Callback is held by process 17 (python3), Calden.TranlateObj by process "
         "18; this Calden takes each name when it is freed.\n"},
        {"a holder the bus does not name",
         {{QStringLiteral("Calden.Callback"), 0, {}}},
         "calden: Calden.Callback is held by a process the bus does not name; this Calden takes "
         "the name when it is freed.\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescribeNameHolders(c.holders), c.line) << c.name;
}

TEST(LocalServerWithoutBus, DoesNotStart) {
    ClassObjectTable classes;
    LocalServer server(QDBusConnection(QString()), classes);
    EXPECT_FALSE(server.Start());
    EXPECT_FALSE(server.Serves(LocalServer::Class::TranslateObj));
}

} // namespace
} // namespace calden
