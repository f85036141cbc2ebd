// The real program as other processes meet it: started by the bus for a name, serving
// translations, one program per automation client, a hidden window that lives as long as its
// client holds it.

#include <csignal>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <gtest/gtest.h>

#include "support/DemoInstallation.h"
#include "support/PrivateBus.h"

namespace calden {
namespace {

const QString kTranslateObj = QStringLiteral("Calden.TranlateObj");
const QString kApplication = QStringLiteral("Calden.Application");

class ProgramOnTheBusTest : public testing::Test {
protected:
    ~ProgramOnTheBusTest() override {
        // Programs the bus started are ended here whatever the test did.
        for (const uint pid : started_)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }

    static QDBusMessage call(QDBusConnection& client, const QString& service, const QString& path,
                             const char* interface, const char* member,
                             const QList<QVariant>& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            service, path, QString::fromLatin1(interface), QString::fromLatin1(member));
        message.setArguments(arguments);
        // Long enough for a program that the bus starts first.
        return client.call(message, QDBus::Block, 60'000);
    }

    // Creates an instance of `service`'s class; the reply names the program that serves it.
    QString create(QDBusConnection& client, const QString& service, const QString& rootObject,
                   QString* program) {
        const QDBusMessage reply =
            call(client, service, rootObject, "Calden.ClassObject", "CreateInstance");
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            ADD_FAILURE() << reply.errorName().toStdString() << ": "
                          << reply.errorMessage().toStdString();
            return {};
        }
        *program = reply.service();
        started_.push_back(client.interface()->servicePid(*program).value());
        return reply.arguments().at(0).value<QDBusObjectPath>().path();
    }

    // Whether the program on `connection` is still on the bus, after the loop has taken what
    // was sent meanwhile.
    static bool onTheBus(QDBusConnection& client, const QString& program) {
        return client.interface()->isServiceRegistered(program).value();
    }
    static bool endsBy(QDBusConnection& client, const QString& program) {
        return test::ProcessEventsUntil([&] { return !onTheBus(client, program); });
    }

    test::TemporaryDirectory root;
    test::PrivateBus bus{test::InstallDemo(root)};
    std::vector<uint> started_;
};

TEST_F(ProgramOnTheBusTest, TheBusStartsTheProgramForATranslationInAnyOfItsLanguages) {
    ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon";
    bus.addService(kTranslateObj, QStringLiteral(CALDEN_EXECUTABLE " -Embedding"));
    QDBusConnection client = bus.connect();

    QString program;
    const QString instance =
        create(client, kTranslateObj, QStringLiteral("/Calden/TranlateObj"), &program);
    ASSERT_FALSE(instance.isEmpty());
    const char* const path = R"(localization/ActiveXList/ActiveX[@classname="MainWindow"])"
                             R"(/Menu[@name="Main"]/Menu[@position="0"]/Text)";
    for (const auto& [lcid, text] :
         {std::pair{1031u, "&Datei"}, std::pair{1036u, "&Fichier"}, std::pair{1033u, "&File"}}) {
        SCOPED_TRACE(lcid);
        const QDBusMessage set = call(client, kTranslateObj, instance, "Calden.ZetFdtTranslation",
                                      "SetCurrentLanguage", {lcid});
        ASSERT_EQ(set.arguments().size(), 2) << set.errorMessage().toStdString();
        EXPECT_TRUE(set.arguments().at(1).toBool());
        const QDBusMessage got = call(client, kTranslateObj, instance, "Calden.ZetFdtTranslation",
                                      "GetTranslatedText", {QString::fromLatin1(path)});
        ASSERT_EQ(got.arguments().size(), 3) << got.errorMessage().toStdString();
        EXPECT_EQ(got.arguments().at(0).toInt(), 0);
        EXPECT_EQ(got.arguments().at(1).toString().toStdString(), text);
    }
    EXPECT_EQ(call(client, kTranslateObj, instance, "Calden.Instance", "Release").type(),
              QDBusMessage::ReplyMessage);

    // Its window is open: it ends as a desktop session ends it.
    ::kill(static_cast<pid_t>(started_.back()), SIGTERM);
    EXPECT_TRUE(endsBy(client, program));
}

TEST_F(ProgramOnTheBusTest, EachAutomationClientGetsAProgramThatLivesWhileTheClientHoldsIt) {
    ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon";
    bus.addService(kApplication, QStringLiteral(CALDEN_EXECUTABLE " -Automation"));
    QDBusConnection first = bus.connect();
    QDBusConnection second = bus.connect();
    const QString rootObject = QStringLiteral("/Calden/Application");

    QString firstProgram;
    QString secondProgram;
    const QString firstProxy = create(first, kApplication, rootObject, &firstProgram);
    ASSERT_FALSE(firstProxy.isEmpty());
    ASSERT_FALSE(create(second, kApplication, rootObject, &secondProgram).isEmpty());
    EXPECT_NE(firstProgram, secondProgram);
    ASSERT_EQ(started_.size(), 2u);
    EXPECT_NE(started_[0], started_[1]) << "two clients, two programs";

    // Asked to close while held, the first program only hides its window and stays.
    ::kill(static_cast<pid_t>(started_[0]), SIGTERM);
    for (int round = 0; round < 20; ++round) {
        const QDBusMessage ping =
            call(first, firstProgram, rootObject, "org.freedesktop.DBus.Peer", "Ping");
        ASSERT_EQ(ping.type(), QDBusMessage::ReplyMessage) << "the held program ended";
    }
    // Its client lets go: the hidden window ends, and the program with it.
    call(first, firstProgram, firstProxy, "Calden.Instance", "Release");
    EXPECT_TRUE(endsBy(first, firstProgram));

    // A client that goes away lets go too.
    ::kill(static_cast<pid_t>(started_[1]), SIGTERM);
    const QString secondName = second.name();
    second = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(secondName);
    EXPECT_TRUE(endsBy(first, secondProgram));
}

} // namespace
} // namespace calden
