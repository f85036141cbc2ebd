// The real program as other processes meet it: started by the bus for a name, serving
// translations, one program per automation client, a hidden window that lives as long as its
// client holds it.

#include <csignal>
#include <filesystem>
#include <string>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/ServerRegistration.h"
#include "platform/Registry.h"
#include "support/DemoInstallation.h"
#include "support/PrivateBus.h"

namespace calden {
namespace {

const QString kTranslateObj = QStringLiteral("Calden.TranlateObj");
const QString kApplication = QStringLiteral("Calden.Application");
const QString kCallback = QStringLiteral("Calden.Callback");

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
    const std::map<QString, QString> demo = test::InstallDemo(root);
    test::PrivateBus bus{demo};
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

TEST_F(ProgramOnTheBusTest, TheRegistrationLetsTheBusStartTheProgramFromAFolderWithOddCharacters) {
    ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon";
    // A space, a dollar sign, a quote and a backslash: characters of both the shell's syntax
    // and the activation file's own.
    const std::string folder = root.file("my apps/$HOME's \\bin");
    std::filesystem::create_directories(folder);
    const std::string executable = folder + "/calden";
    std::error_code error;
    std::filesystem::create_hard_link(CALDEN_EXECUTABLE, executable, error);
    if (error)
        std::filesystem::copy_file(CALDEN_EXECUTABLE, executable);
    SettingsStore settings(test::HivesIn(root));
    ASSERT_EQ(RegisterServer(settings, {executable, root.file("Calden.interfaces.xml"),
                                        bus.serviceDirectory()}),
              RegistrationFailures{});

    // The bus takes all three files (it leaves out one it cannot read, without a word)...
    QDBusConnection client = bus.connect();
    // ... once it reads its folders again: asked to, since its own notice of new files can
    // come late on a busy machine.
    client.interface()->call(QStringLiteral("ReloadConfig"));
    EXPECT_TRUE(test::ProcessEventsUntil([&] {
        const QStringList names = client.interface()->activatableServiceNames().value();
        return names.contains(kTranslateObj) && names.contains(kCallback) &&
               names.contains(kApplication);
    }));
    // ... and starts the program from that folder.
    QString program;
    ASSERT_FALSE(create(client, kCallback, QStringLiteral("/Calden/Callback"), &program).isEmpty());
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(started_.back()) + "/exe"),
              executable);
}

TEST_F(ProgramOnTheBusTest, AProgramThatFindsANameHeldSaysByWhomAndTakesItWhenItIsFreed) {
    ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon";
    QDBusConnection holder = bus.connect();
    ASSERT_TRUE(holder.registerService(kTranslateObj));

    QProcess calden;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : demo)
        environment.insert(name, value);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    calden.setProcessEnvironment(environment);
    calden.start(QStringLiteral(CALDEN_EXECUTABLE), {QStringLiteral("-Embedding")});
    ASSERT_TRUE(calden.waitForStarted());
    started_.push_back(static_cast<uint>(calden.processId()));

    std::string errors;
    EXPECT_TRUE(test::ProcessEventsUntil([&] {
        errors += calden.readAllStandardError().toStdString();
        return errors.find("freed.\n") != std::string::npos;
    }));
    const std::string self = std::to_string(QCoreApplication::applicationPid());
    EXPECT_THAT(errors, ::testing::HasSubstr("calden: Calden.TranlateObj is held by process " +
                                             self + " ("));
    EXPECT_THAT(errors, ::testing::HasSubstr("; this Calden takes the name when it is freed.\n"));
    EXPECT_THAT(errors, ::testing::Not(::testing::HasSubstr("Calden.Callback")));

    holder.unregisterService(kTranslateObj);
    EXPECT_TRUE(test::ProcessEventsUntil(
        [&] { return holder.interface()->servicePid(kTranslateObj).value() == started_.back(); }));
    calden.terminate();
    EXPECT_TRUE(calden.waitForFinished(60'000));
}

} // namespace
} // namespace calden
