// The local server on a bus of the test's own, with clients on connections of their own.

#include "app/LocalServer.h"

#include <future>
#include <map>
#include <string>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/CCaldenDlgAutoProxy.h"
#include "device/CCallback.h"
#include "support/MainWindowFixture.h"
#include "support/PrivateBus.h"
#include "xml/XmlDocument.h"

namespace calden {
namespace {

using ::testing::HasSubstr;

constexpr const char* kTranslation = "Calden.ZetFdtTranslation";

// Server and clients share this one process and thread but talk over a private bus, each on its
// own connection, so the server sees them as separate peers. A test sets the bounds it wants,
// calls startServer(), opens clients with bus.connect() and drives them through create(), call()
// and translation().
class LocalServerTest : public testing::Test, public test::MainWindowFixture {
protected:
    LocalServerTest() {
        classes.registerClass(CLSID_Callback, [] { return std::make_shared<CCallback>(); });
    }
    // The server is ended first, while the bus, its connection and the base fixture's classes and
    // setup, which it was built with, still exist.
    ~LocalServerTest() override { server.reset(); }

    // The bounds are handed over when the server is built, so a test that needs other limits
    // changes them before this call. Without a makeApplication function the server takes no name
    // for the Application class, as the first test checks.
    void startServer(std::function<std::shared_ptr<ComObject>()> makeApplication = {}) {
        serverConnection = bus.connect();
        server = std::make_unique<LocalServer>(serverConnection, classes, setup.context(),
                                               std::move(makeApplication), bounds);
        // A fatal failure in a helper returns from the helper only, so the calling test runs on
        // after a failed start.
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
        // BlockWithGui keeps this thread's event loop turning while the client waits. With plain
        // QDBus::Block the server on the same thread could not take the call, and the client would
        // sit out the whole 30,000 ms.
        return client.call(message, QDBus::BlockWithGui, 30'000);
    }
    static QDBusMessage translation(QDBusConnection& client, const QString& instance,
                                    const char* member, const QList<QVariant>& arguments = {}) {
        return call(client, LocalServer::Class::TranslateObj, instance, kTranslation, member,
                    arguments);
    }
    // Asks the class's root object for an instance and returns the object path that later calls
    // are addressed to. An error reply, or one without exactly one argument, gives an empty
    // string, so callers test isEmpty() both for success and for an expected refusal.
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
    // An unconnected placeholder until startServer() puts a real connection here. It stays a
    // member because one test needs its unique name after the well-known name has gone.
    QDBusConnection serverConnection{QString()};
    std::unique_ptr<LocalServer> server;
};

// Two objects get the same calls side by side, one over the bus and one made directly by the
// setup. The direct one supplies the expected values, so nothing about the text files is written
// down here. In a reply the HRESULT comes first and the out parameters follow in their order.
TEST_F(LocalServerTest, ATranslationInstanceAnswersAsTheObjectDoesInProcess) {
    ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon";
    startServer();
    EXPECT_TRUE(server->HoldsBusName(LocalServer::Class::TranslateObj));
    EXPECT_TRUE(server->HoldsBusName(LocalServer::Class::Callback));
    EXPECT_FALSE(server->HoldsBusName(LocalServer::Class::Application));
    QDBusConnection client = bus.connect();
    const QString instance = create(client, LocalServer::Class::TranslateObj);
    ASSERT_FALSE(instance.isEmpty());
    const auto local = setup.create();

    // Hits and misses are equally useful, since each result is only compared with the local
    // object's. The list varies the quotes, the leading slash, the spaces inside a test and an
    // attribute test without a value.
    const char* const paths[] = {
        R"(localization/ActiveXList/ActiveX[@classname="MainWindow"]/Title)",
        R"(localization/ActiveXList/ActiveX[@classname="MainWindow"]/Menu[@name="Main"]/Menu[@position="0"]/Text)",
        "localization/UserMessages/Message[@resId=\"102\"]",
        "localization/nothing/here",
        "/localization/DTM/EnumerationList/Enumeration[@parId='Damping'][ @id = 'On' ]",
        "localization/general/languages/language[@lcid]",
    };
    // Both objects switch language in step, so the look-ups of a round compare like with like. The
    // result of the switch is compared too, whether or not the lcid is accepted.
    for (const std::uint32_t lcid : {1033u, 1031u, 1036u, 4242u}) {
        SCOPED_TRACE(lcid);
        VARIANT_BOOL ok = VARIANT_FALSE;
        const HRESULT setHere = local->SetCurrentLanguage(lcid, &ok);
        const QDBusMessage set = call(client, LocalServer::Class::TranslateObj, instance,
                                      kTranslation, "SetCurrentLanguage", {lcid});
        // The size is checked fatally because at(0) and at(1) below need both arguments. An error
        // reply stops here and shows its own message.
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
    // The same object path answers a second interface, so a client needs no other instance for the
    // about information.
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

    // Each path breaks the accepted form in its own way: a function call, a descendant step, a
    // wildcard, a position, an "or", a parent step, a union, an unclosed bracket or quote. Some
    // are valid XPath and some would not even parse, yet the answer is the same for both.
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
        // S_FALSE is a success code, so the client gets an ordinary reply with all its arguments
        // and a false flag, not a D-Bus error.
        EXPECT_EQ(text.arguments().at(0).toInt(), S_FALSE);
        EXPECT_FALSE(text.arguments().at(2).toBool());
        const QDBusMessage has = call(client, LocalServer::Class::TranslateObj, instance,
                                      kTranslation, "HasEntry", {QString::fromUtf8(path)});
        ASSERT_EQ(has.arguments().size(), 2);
        EXPECT_EQ(has.arguments().at(0).toInt(), S_FALSE);
        EXPECT_FALSE(has.arguments().at(1).toBool());
    }

    // "//locale" is also in the list above. The local object finds it, which shows that the remote
    // miss comes from the form of the path and not from a missing entry.
    const auto local = setup.create();
    VARIANT_BOOL exists = VARIANT_FALSE;
    EXPECT_EQ(local->HasEntry("//locale", &exists), S_OK);
    EXPECT_NE(exists, VARIANT_FALSE);
}

TEST_F(LocalServerTest, MalformedAndForeignCallsGetAnErrorAndChangeNothing) {
    ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon";
    // The owner's translation instance and its listener together use up this bound of 2, so the
    // CreateInstance call after the table must be refused.
    bounds.instancesPerClient = 2;
    startServer();
    QDBusConnection owner = bus.connect();
    QDBusConnection stranger = bus.connect();
    const QString instance = create(owner, LocalServer::Class::TranslateObj);
    const QString listener = create(owner, LocalServer::Class::Callback);
    ASSERT_FALSE(instance.isEmpty());
    ASSERT_FALSE(listener.isEmpty());
    // Taken after both instances exist, so the comparison at the end shows whether a refused call
    // has taken or dropped a lock.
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
    // Every row must end in an error reply with exactly the given name. The standard D-Bus names
    // stand for calls that do not fit the object, and the Calden ones for a foreign caller or too
    // much data. The sizes are 5,000 characters for the path and 2 << 20 = 2,097,152 for the
    // event.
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
        // Every case goes to the TranslateObj bus name, even the one for the listener. Both names
        // belong to the server's single connection, so it is the object path that selects the
        // instance.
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

    // The refusals left no trace: the stranger's Release did not end the instance, the third
    // creation added none, and the owner's next call is still answered.
    EXPECT_EQ(server->InstanceCount(), 2u);
    EXPECT_EQ(setup.lock.count(), locks);
    const QDBusMessage still =
        call(owner, LocalServer::Class::TranslateObj, instance, kTranslation, "GetLanguageCount");
    EXPECT_EQ(still.type(), QDBusMessage::ReplyMessage);
}

// A client's text that does not parse is its own failure: it gets E_FAIL, no box opens (which
// would take the next call in its loop, and the next, until the stack ends), and the instance
// keeps its document.
TEST_F(LocalServerTest, ManyMalformedTranslationsOpenNoBoxAndLeaveTheServerAnswering) {
    ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon";
    startServer();
    QDBusConnection client = bus.connect();
    const QString instance = create(client, LocalServer::Class::TranslateObj);
    ASSERT_FALSE(instance.isEmpty());
    // The inner tag is never closed, so no round can parse, and the round number makes each text a
    // different one. The checks are fatal so that a fault stops at its first round instead of
    // being reported up to 5,000 times.
    for (int round = 0; round < 5000; ++round) {
        const QDBusMessage reply =
            translation(client, instance, "LoadTranslationXml",
                        {QStringLiteral("<localization><broken %1").arg(round)});
        ASSERT_EQ(reply.arguments().size(), 2) << reply.errorMessage().toStdString();
        ASSERT_EQ(reply.arguments().at(0).toInt(), E_FAIL);
        ASSERT_FALSE(reply.arguments().at(1).toBool());
    }
    // The fixture's services collect the messages that would be shown, so an empty list means that
    // no box was asked for.
    EXPECT_TRUE(setup.services.messages.empty());
    // Message 102 is still found after all the failed loads, so a text that does not parse does
    // not replace the document in use.
    const QDBusMessage text =
        translation(client, instance, "GetTranslatedText",
                    {QStringLiteral("localization/UserMessages/Message[@resId=\"102\"]")});
    ASSERT_EQ(text.arguments().size(), 3);
    EXPECT_EQ(text.arguments().at(0).toInt(), S_OK);
}

// A path of the accepted form may carry any number of tests; on a large document each is one
// more look at every element. The look-up stops at its budget and says so; a look-up within
// it is answered from the same document.
TEST_F(LocalServerTest, ALongPathOnALargeDocumentStopsAtTheLookUpBudget) {
    ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon";
    startServer();
    QDBusConnection client = bus.connect();
    const QString instance = create(client, LocalServer::Class::TranslateObj);
    ASSERT_FALSE(instance.isEmpty());
    QString xml = QStringLiteral("<localization>");
    // Each element carries its index both as @n and as its text, and all of them have @a. The test
    // [@n="19999"] therefore matches the last of the 20,000 elements alone, and the expected text
    // is "19999".
    for (int index = 0; index < 20'000; ++index)
        xml += QStringLiteral("<e a=\"1\" n=\"%1\"><locale code=\"en\">%1</locale></e>").arg(index);
    xml += QStringLiteral("</localization>");
    const QDBusMessage loaded = translation(client, instance, "LoadTranslationXml", {xml});
    ASSERT_EQ(loaded.arguments().size(), 2) << loaded.errorMessage().toStdString();
    ASSERT_TRUE(loaded.arguments().at(1).toBool());

    // 1,000 tests each on 20,000 elements: far more than the budget of one look-up.
    QString path = QStringLiteral("localization/e");
    // Each round adds 4 characters, and 16 are kept free for the closing test, which takes 12. The
    // path therefore stays within pathBytes and is not refused for its length. As every element
    // has @a, no test thins out the set, and the work grows with each one.
    while (path.size() + 4 <= static_cast<qsizetype>(bounds.pathBytes) - 16)
        path += QStringLiteral("[@a]");
    path += QStringLiteral("[@n=\"19999\"]");
    for (const char* member : {"GetTranslatedText", "HasEntry"}) {
        SCOPED_TRACE(member);
        const QDBusMessage cut = translation(client, instance, member, {path});
        EXPECT_EQ(cut.errorName().toStdString(), "Calden.Error.LimitExceeded");
        // An oversized path gets the same error name, so the budget's number in the message is
        // what shows which limit was reached.
        EXPECT_THAT(cut.errorMessage().toStdString(),
                    HasSubstr(std::to_string(bounds.lookUpBudget)));
    }
    // One test on each of the 20,000 elements fits the budget. The hit also shows that a stopped
    // look-up leaves the instance and its document usable.
    const QDBusMessage found = translation(client, instance, "GetTranslatedText",
                                           {QStringLiteral("localization/e[@n=\"19999\"]")});
    ASSERT_EQ(found.arguments().size(), 3) << found.errorMessage().toStdString();
    EXPECT_EQ(found.arguments().at(1).toString(), QStringLiteral("19999"));
}

// The translation instances work off the window's thread, each client on its own: while one
// client's call is held (here by a job of the test in its queue), another client's look-up is
// answered, and so is the window, whose thread runs this test.
TEST_F(LocalServerTest, AnotherClientIsAnsweredWhileOneClientsCallRuns) {
    ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon";
    startServer();
    QDBusConnection busy = bus.connect();
    QDBusConnection other = bus.connect();
    const QString busyInstance = create(busy, LocalServer::Class::TranslateObj);
    const QString otherInstance = create(other, LocalServer::Class::TranslateObj);
    ASSERT_FALSE(busyInstance.isEmpty());
    ASSERT_FALSE(otherInstance.isEmpty());

    // Two promises steer the job: it reports through `holding` that it runs, then waits until
    // `release` is set. If a fatal check leaves the test early, the destructor of `release` makes
    // the shared state ready all the same, so the job does not wait for ever.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::promise<void> holding;
    // Queues are keyed by the client's unique bus name, so this job occupies the queue of `busy`
    // and leaves the one of `other` free.
    server->Queues().post(busy.baseService(), [&holding, released] {
        holding.set_value();
        released.wait();
    });
    // This blocks the very thread that runs the server's loop, so it can return only because the
    // job runs on another thread. Waiting here makes sure the queue is occupied before the
    // client's call is sent.
    holding.get_future().wait();
    QDBusMessage held = QDBusMessage::createMethodCall(
        QString::fromLatin1(LocalServer::BusName(LocalServer::Class::TranslateObj)), busyInstance,
        QString::fromLatin1(kTranslation), QStringLiteral("GetLanguageCount"));
    // The call has to be asynchronous, since a blocking one would wait here for a reply that
    // cannot come before `release` is set further down.
    const QDBusPendingCall pending = busy.asyncCall(held);

    const QDBusMessage answered = translation(other, otherInstance, "HasEntry",
                                              {QStringLiteral("localization/UserMessages")});
    ASSERT_EQ(answered.arguments().size(), 2) << answered.errorMessage().toStdString();
    EXPECT_EQ(answered.arguments().at(0).toInt(), S_OK);
    auto window = makeWindow();
    window->show();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(pending.isFinished()) << "the held client waits for its own call only";

    release.set_value();
    // The reply needs this thread's loop to arrive, so events are processed until it does. The
    // count of 3 then shows that the call was kept waiting and answered, not dropped.
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return pending.isFinished(); }));
    ASSERT_EQ(pending.reply().arguments().size(), 2);
    EXPECT_EQ(pending.reply().arguments().at(1).toInt(), 3);
}

// However many clients come, the server holds no more instances, clients and memory than its
// bounds say, in its own account, and gives all of it back when they go.
TEST_F(LocalServerTest, ManyClientsAtTheirBoundsStayUnderTheTotalAndFreeItWhenTheyGo) {
    ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon";
    // What an instance holds with the shipped files, and with a document of many small
    // elements, as large as the bound on one document lets it be.
    QString large = QStringLiteral("<localization>");
    // Adds 4 characters a round to the 14 of the opening tag: after 14,997 elements the text has
    // 60,002, and the closing tag makes it 60,017. Many tiny elements make the parsed document
    // large for the length of its text.
    while (large.size() < 60'000)
        large += QStringLiteral("<e/>");
    large += QStringLiteral("</localization>");
    XmlDocument document;
    ASSERT_TRUE(document.loadXml(large.toStdString()));
    // The bounds below are worked out from measured sizes, not fixed numbers, so the test keeps
    // its proportions when the shipped files or the estimate change. An instance with the shipped
    // files is reckoned as its documents plus twice cacheBytes.
    const std::size_t loaded = document.estimatedBytes();
    const std::size_t caches = 2 * bounds.cacheBytes;
    const std::size_t shipped = setup.create()->documentBytes() + caches;
    // Room for the instances of five clients and three loaded documents besides.
    bounds.instancesPerClient = 2;
    bounds.clients = 5;
    bounds.documentBytes = loaded + loaded / 4;
    // Ten shipped instances are five clients with two each. The half document on top is slack, so
    // that small differences in the account do not decide the outcome. The bound on one document
    // lies a quarter above `loaded`, so a single load is never refused for its own size.
    bounds.heldBytes = 10 * shipped + 3 * loaded + loaded / 2;
    startServer();
    const int locks = setup.lock.count();

    // Keeps every connection open until the end, so the first clients go on holding their places
    // while the later ones are refused.
    std::vector<QDBusConnection> clients;
    std::map<std::string, int> refusals;
    // Runs after each reply, so the bounds are checked at every step on the way up and not just in
    // the final state. Refusals are counted by error name for the checks after the loop.
    const auto count = [&](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ErrorMessage)
            ++refusals[reply.errorName().toStdString()];
        EXPECT_LE(server->HeldBytes(), bounds.heldBytes);
        EXPECT_LE(server->InstanceCount(), bounds.instances);
        EXPECT_LE(server->ClientCount(), bounds.clients);
    };
    for (int index = 0; index < 100; ++index) {
        // The reference is used within this round only, because the next emplace_back may move the
        // vector's elements.
        QDBusConnection& client = clients.emplace_back(bus.connect());
        // Three tries against a bound of 2, so even a client that is let in sees one refusal. Each
        // instance it does get then tries to load the large document.
        for (int made = 0; made < 3; ++made) {
            const QDBusMessage reply =
                call(client, LocalServer::Class::TranslateObj,
                     QString::fromLatin1(LocalServer::RootPath(LocalServer::Class::TranslateObj)),
                     "Calden.ClassObject", "CreateInstance");
            count(reply);
            if (reply.type() == QDBusMessage::ReplyMessage)
                count(translation(client, reply.arguments().at(0).value<QDBusObjectPath>().path(),
                                  "LoadTranslationXml", {large}));
        }
    }
    EXPECT_GT(server->InstanceCount(), 5u);
    EXPECT_EQ(server->ClientCount(), 5u);
    // A third instance for each of five clients, every instance for 95 clients, and loads
    // (or instances) once the memory is taken.
    EXPECT_GT(refusals["Calden.Error.LimitExceeded"], 5 + 3 * 95);
    // A single error name means that no call failed in another way, such as by a timeout.
    EXPECT_EQ(refusals.size(), 1u);

    // QtDBus closes a connection only when its entry under the name and all handles to it are
    // gone. The name is therefore read first, then the handle is replaced, then the entry is
    // removed.
    for (QDBusConnection& client : clients) {
        const QString name = client.name();
        client = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(name);
    }
    // The server learns of the departures through its event loop, so the account can reach zero
    // only while events are processed.
    EXPECT_TRUE(test::ProcessEventsUntil([&] { return server->InstanceCount() == 0; }));
    EXPECT_EQ(server->HeldBytes(), 0u);
    EXPECT_EQ(server->ClientCount(), 0u);
    EXPECT_EQ(setup.lock.count(), locks) << "every instance has ended";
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
    // Three instances exist but the count rises by two: the listener holds no lock.
    EXPECT_EQ(setup.lock.count(), before + 2) << "each translation instance holds the lock";

    // A listener without a window takes events and ignores them.
    const QDBusMessage event =
        call(client, LocalServer::Class::Callback, listener, "Calden.EventListener", "OnEvent",
             {QString::fromUtf8(test::dtmState("PT-101", "configured"))});
    ASSERT_EQ(event.arguments().size(), 1);
    EXPECT_EQ(event.arguments().at(0).toInt(), S_OK);

    // Release ends the first instance alone. The lock count falls by one, and its path is then
    // unknown even to the client that owned it.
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
    // What is left at this point is the second translation instance and the listener, neither of
    // which was released, so their end comes from the client's departure.
    EXPECT_TRUE(test::ProcessEventsUntil([&] { return server->InstanceCount() == 0; }));
    EXPECT_EQ(setup.lock.count(), before);
    (void)second;
}

TEST_F(LocalServerTest, TheApplicationObjectServesOneClientAndHoldsTheWindow) {
    ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon";
    auto window = makeWindow();
    startServer([&] { return std::make_shared<CCaldenDlgAutoProxy>(setup.lock, window.get()); });
    ASSERT_TRUE(server->HoldsBusName(LocalServer::Class::Application));
    QDBusConnection client = bus.connect();
    QDBusConnection next = bus.connect();

    bool hiddenAndRunning = false;
    // The zero timer fires once window->Run() is turning its loop, so the whole exchange takes
    // place while the window runs, as it would for a real client. The client calls inside it
    // process events in a nested way.
    QTimer::singleShot(0, window.get(), [&] {
        const QString proxy = create(client, LocalServer::Class::Application);
        EXPECT_FALSE(proxy.isEmpty());
        EXPECT_NE(window->automationProxy(), nullptr);
        // Single use: the name goes, so that the next client starts another program.
        EXPECT_FALSE(server->HoldsBusName(LocalServer::Class::Application));
        EXPECT_TRUE(create(next, LocalServer::Class::Application).isEmpty());

        // With the proxy still held, closing only hides the window. The flag is read before the
        // Release below, which is what lets Run() return.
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
    // D-Bus gives names to connections, not to processes. A second server on its own connection
    // thus competes for the names as a second program would.
    LocalServer second(bus.connect(), classes, setup.context());
    EXPECT_TRUE(second.Start()) << "a second program runs all the same";
    EXPECT_FALSE(second.HoldsBusName(LocalServer::Class::TranslateObj));
    EXPECT_FALSE(second.HoldsBusName(LocalServer::Class::Callback));
    EXPECT_TRUE(server->HoldsBusName(LocalServer::Class::TranslateObj));

    // The holder is this test's own process, which the system names after its program.
    const std::vector<NameHolder> holders = second.NameHolders();
    // The size is checked fatally before holders[0] and holders[1] are used. The loop below relies
    // on the order, with Calden.Callback first. The Application name is absent because neither
    // server was given a makeApplication function.
    ASSERT_EQ(holders.size(), 2U);
    const auto self = static_cast<quint32>(QCoreApplication::applicationPid());
    for (const auto& [holder, name] :
         {std::pair{holders[0], "Calden.Callback"}, std::pair{holders[1], "Calden.TranlateObj"}}) {
        EXPECT_EQ(holder.busName, QString::fromLatin1(name));
        EXPECT_EQ(holder.pid, self);
        EXPECT_FALSE(holder.program.isEmpty());
        // A prefix is enough, so a process name that the system has cut short passes too, as Linux
        // does after 15 characters.
        EXPECT_TRUE(QCoreApplication::applicationName().startsWith(holder.program))
            << holder.program.toStdString();
    }

    // The first one ends: the bus hands the names over, and clients reach the second.
    server->Stop();
    // The two names change hands one by one, so the wait is for both. The second server asks for
    // nothing again: its earlier requests are still waiting at the bus.
    EXPECT_TRUE(test::ProcessEventsUntil([&] {
        return second.HoldsBusName(LocalServer::Class::TranslateObj) &&
               second.HoldsBusName(LocalServer::Class::Callback);
    }));
    EXPECT_TRUE(second.NameHolders().empty());
    QDBusConnection client = bus.connect();
    const QDBusMessage reply =
        call(client, LocalServer::Class::TranslateObj, QStringLiteral("/Calden/TranlateObj"),
             "Calden.ClassObject", "CreateInstance");
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // The count on the second server shows that the reply came from it and not from the one that
    // was stopped.
    EXPECT_EQ(second.InstanceCount(), 1U);
}

// Checks the wording without a bus. No holders give an empty string, and a holder without a
// program name loses the parentheses. A process number of 0 stands for a process the bus does not
// name. With several names, "is held" appears once and the ending changes from "the name" to "each
// name".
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
    test::TranslationSetup setup;
    // A QDBusConnection made from an empty name is not connected. Start() then returns false,
    // unlike the case where another program holds the names, in which it returns true and waits
    // for them.
    LocalServer server(QDBusConnection(QString()), classes, setup.context());
    EXPECT_FALSE(server.Start());
    EXPECT_FALSE(server.HoldsBusName(LocalServer::Class::TranslateObj));
}

} // namespace
} // namespace calden
