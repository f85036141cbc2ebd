/*
 * Checks that the callback class can be created while the module has it registered, and that a
 * callback hands event text to its window function unchanged.
 */
#include "device/CCallback.h"

#include <gtest/gtest.h>

#include "app/CCaldenModule.h"
#include "support/TranslationSetup.h"

namespace calden {
namespace {

TEST(CCallback, PassesEventsToItsWindowAndAlwaysAnswersOk) {
    test::TranslationSetup setup;
    ClassObjectTable classes;
    CCaldenModule module(classes, setup.context());
    ASSERT_TRUE(module.RegisterClassObjects());

    // Made for another client: no window, events are taken and ignored.
    std::shared_ptr<IEventListener> foreign;
    ASSERT_EQ(classes.createInstance(CLSID_Callback, &foreign), S_OK);
    EXPECT_EQ(foreign->OnEvent("<Event name=\"DTM_STATE_CHANGED\"/>"), S_OK);
    std::shared_ptr<ICallback> own;
    EXPECT_EQ(classes.createInstance(CLSID_Callback, &own), S_OK);

    // Made directly, so that a window function can be set; text that is not XML must arrive as it
    // is.
    CCallback listener;
    std::vector<std::string> received;
    listener.setWindow([&received](std::string_view text) { received.emplace_back(text); });
    EXPECT_EQ(listener.OnEvent("not XML"), S_OK);
    EXPECT_EQ(received, std::vector<std::string>{"not XML"});

    module.RevokeClassObjects();
    // The class was creatable above, so this failure comes from the revocation.
    EXPECT_EQ(classes.createInstance(CLSID_Callback, &foreign), REGDB_E_CLASSNOTREG);
}

} // namespace
} // namespace calden
