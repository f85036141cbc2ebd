#include "app/CCaldenApp.h"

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

    test::TemporaryDirectory root;
    SettingsStore settings{test::HivesIn(root)};
    test::RecordingUserServices services;
};

TEST_F(CCaldenAppTest, HelpPathIsAStringThatFitsFiveHundredTwelveBytes) {
    EXPECT_EQ(CCaldenApp(settings, services).helpFilePath(), "PraxMain_en.chm");

    struct Case {
        const char* name;
        std::function<void(RegistryKey&)> store;
        std::string expected;
    };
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
    for (const Case& c : cases) {
        RegistryKey key = productKey();
        c.store(key);
        EXPECT_EQ(CCaldenApp(settings, services).helpFilePath(), c.expected) << c.name;
    }
}

TEST_F(CCaldenAppTest, RegisterAndUnregisterEndTheRunWithoutAWindow) {
    for (const char* argument : {"/RegServer", "-unregister", "/Register", "-UnregServer"}) {
        CCaldenApp app(settings, services);
        EXPECT_EQ(app.InitInstance({argument}), 0) << argument;
        EXPECT_TRUE(services.messages.empty());
        EXPECT_EQ(app.lock().count(), 0);
    }
}

} // namespace
} // namespace calden
