/*
 * Checks which help file path CCaldenApp reports and how it answers registration arguments at
 * start-up. Each test gets its own hives and server paths inside a temporary directory, and a
 * services object that records messages. The tests prepare or inspect the registry through a
 * settings store that they also hand to the app, then compare results, exit codes and error
 * output.
 */
#include "app/CCaldenApp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/RecordingUserServices.h"
#include "support/TemporaryDirectory.h"

namespace calden {
namespace {

class CCaldenAppTest : public testing::Test {
protected:
    RegistryKey productKey() {
        RegistryKey key;
        settings.createKey(HKEY_LOCAL_MACHINE, kProductKey, &key);
        return key;
    }

    bool translateObjRegistered() {
        RegistryKey key;
        return settings.openKey(HKEY_CLASSES_ROOT, "Calden.TranlateObj", KeyAccess::Read, &key) ==
               RegStatus::Ok;
    }

    // Declared first because settings and serverPaths are initialised from it; it is also
    // destroyed after them.
    test::TemporaryDirectory root;
    SettingsStore settings{test::HivesIn(root)};
    test::RecordingUserServices services;
    const ServerPaths serverPaths{root.file("bin/calden"), root.file("share/Calden.interfaces.xml"),
                                  root.file("data/dbus-1/services")};
};

TEST_F(CCaldenAppTest, HelpPathIsAStringThatFitsFiveHundredTwelveBytes) {
    // Nothing has been stored yet, so this is the default that the rejected values below must also
    // give.
    EXPECT_EQ(CCaldenApp(settings, services, serverPaths).helpFilePath(), "PraxMain_en.chm");

    struct Case {
        const char* name;
        std::function<void(RegistryKey&)> store;
        std::string expected;
    };
    // With a terminating null, 511 characters take exactly 512 bytes and one more no longer fits.
    const std::string fits(511, 'h');
    const std::string tooLong(512, 'h');
    const Case cases[] = {
        {"plain", [](RegistryKey& k) { k.setString("HelpPath", "/usr/share/help.html"); },
         "/usr/share/help.html"},
        {"expandable, unexpanded",
         [](RegistryKey& k) { k.setExpandString("HelpPath", "$HOME/help.html"); },
         "$HOME/help.html"},
        {"511 bytes", [&](RegistryKey& k) { k.setString("HelpPath", fits); }, fits},
        {"512 bytes", [&](RegistryKey& k) { k.setString("HelpPath", tooLong); }, "PraxMain_en.chm"},
        {"a number", [](RegistryKey& k) { k.setDWord("HelpPath", 7); }, "PraxMain_en.chm"},
    };
    // The cases write the same value in one store, so the 512-byte case also shows that the path
    // accepted just before it does not linger.
    for (const Case& c : cases) {
        RegistryKey key = productKey();
        c.store(key);
        EXPECT_EQ(CCaldenApp(settings, services, serverPaths).helpFilePath(), c.expected) << c.name;
    }
}

TEST_F(CCaldenAppTest, RegisterAndUnregisterEndTheRunWithoutAWindow) {
    // Order matters: the cases share one store, and each unregistration follows a registration, so
    // a key that is absent afterwards was really removed.
    const struct {
        const char* argument;
        bool registered;
    } cases[] = {
        {"/RegServer", true}, {"-unregister", false}, {"/Register", true}, {"-UnregServer", false}};
    for (const auto& c : cases) {
        CCaldenApp app(settings, services, serverPaths);
        EXPECT_EQ(app.InitInstance({c.argument}), 0) << c.argument;
        EXPECT_EQ(translateObjRegistered(), c.registered) << c.argument;
        EXPECT_TRUE(services.messages.empty());
        EXPECT_EQ(app.lock().count(), 0);
    }
}

TEST_F(CCaldenAppTest, ARegistrationThatCannotBeWrittenIsToldOnStandardErrorAndEndsWithOne) {
    // A regular file where the hive's and the activation files' directories belong.
    const std::string blocker = root.write("blocker", "");
    HiveLocations locations = test::HivesIn(root);
    // A path below a regular file can be neither created nor opened, whatever rights the test runs
    // with.
    locations.classesFile = blocker + "/classes.reg";
    SettingsStore unwritable(locations);
    const ServerPaths blocked{serverPaths.executable, serverPaths.interfaceFile,
                              blocker + "/services"};
    // The first element spells out std::pair so that the list's type can be deduced; the second is
    // converted to it.
    for (const auto& [argument, told] : {std::pair{"/RegServer", "cannot be written to \""},
                                         {"/UnregServer", "cannot be removed from \""}}) {
        CCaldenApp app(unwritable, services, blocked);
        // Capturing has to begin before InitInstance, or the message would go to the real standard
        // error.
        testing::internal::CaptureStderr();
        EXPECT_EQ(app.InitInstance({argument}), 1) << argument;
        // The expected fragments end in an opening quote, so the file's path must follow directly
        // and be closed by a quote.
        EXPECT_THAT(testing::internal::GetCapturedStderr(),
                    testing::HasSubstr(std::string(told) + locations.classesFile + "\""));
    }
    EXPECT_TRUE(services.messages.empty()) << "no box: it may run without a display";
}

} // namespace
} // namespace calden
