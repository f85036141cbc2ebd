#include <gtest/gtest.h>

#include "support/RecordingUserServices.h"
#include "support/TemporaryDirectory.h"
#include "xml/XmlHandler.h"

namespace calden {
namespace {

class SchemaCacheTest : public testing::Test {
protected:
    // The assertions leave only this helper, not the calling test, which goes on after a failure.
    void setSchemaDirectory(const std::string& directory) {
        RegistryKey key;
        ASSERT_EQ(settings.createKey(HKEY_LOCAL_MACHINE, kSchemaPathsKey, &key), RegStatus::Ok);
        ASSERT_EQ(key.setString("value0", directory), RegStatus::Ok);
    }

    // Declared before settings, which is built from it; members are destroyed in reverse, so the
    // directory outlives the store.
    test::TemporaryDirectory root;
    SettingsStore settings{test::HivesIn(root)};
    test::RecordingUserServices services;
    CXMLHandlerImpl handler;
};

TEST_F(SchemaCacheTest, LoadsTheSchemaFromTheConfiguredDirectoryKeptAsGiven) {
    root.write("schema/FDTDataTypesSchema.xml", "<schema/>");
    const std::string directory = root.file("schema/");
    setSchemaDirectory(directory);
    EXPECT_EQ(handler.InitSchemaCache(settings, services), S_OK);
    EXPECT_TRUE(services.messages.empty());
    EXPECT_EQ(handler.schemaDirectory, directory) << "a trailing separator stays";
    EXPECT_TRUE(handler.schemaCache->contains("x-schema:FDTDataTypesSchema.xml"));
}

TEST_F(SchemaCacheTest, SchemaThatDoesNotLoadIsReportedOnceAndTheDirectoryStillSet) {
    struct Case {
        const char* name;
        std::optional<std::string> content; // none: no schema file
        bool configured;
    };
    // All three end alike: no directory set, a directory without the file, and a file that is not
    // well-formed.
    for (const Case& c :
         {Case{"no setting", std::nullopt, false}, Case{"missing file", std::nullopt, true},
          Case{"not XML", std::string("<schema"), true}}) {
        SCOPED_TRACE(c.name);
        // Each case gets its own directory, store and handler, so neither a setting nor a message
        // carries over from the case before.
        test::TemporaryDirectory own;
        SettingsStore store(test::HivesIn(own));
        test::RecordingUserServices user;
        CXMLHandlerImpl fresh;
        if (c.content)
            own.write("schema/FDTDataTypesSchema.xml", *c.content);
        if (c.configured) {
            RegistryKey key;
            store.createKey(HKEY_LOCAL_MACHINE, kSchemaPathsKey, &key);
            key.setString("value0", own.file("schema"));
        }
        EXPECT_EQ(fresh.InitSchemaCache(store, user), E_FAIL);
        // Must stop here on a mismatch, since messages[0] below would read past an empty list.
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0].caption, "Warning");
        EXPECT_EQ(user.messages[0].text, "Problems while loading schema: FDTDataTypesSchema.xml");
        EXPECT_EQ(user.messages[0].owner, nullptr);
        EXPECT_EQ(user.messages[0].buttons, MessageButtons::Ok);
        // The directory is kept although loading failed; it is empty only when nothing was
        // configured.
        EXPECT_EQ(fresh.schemaDirectory, c.configured ? own.file("schema") : "");
    }
}

TEST_F(SchemaCacheTest, DirectoryLongerThanTheBufferCountsAsEmpty) {
    // One slash and 511 letters make 512 characters. Such a value is dropped as a whole, not cut
    // to fit.
    setSchemaDirectory("/" + std::string(511, 'x'));
    handler.InitSchemaCache(settings, services);
    EXPECT_EQ(handler.schemaDirectory, "");
}

// Uses the schema collection directly, without settings or handler, to show that the demo's own
// schema file is accepted.
TEST(DemoSchema, TheShippedSchemaLoads) {
    SchemaCollection schemas;
    EXPECT_EQ(schemas.add("x-schema:FDTDataTypesSchema.xml",
                          std::string(CALDEN_SOURCE_DIR) + "/demo/schema/FDTDataTypesSchema.xml"),
              S_OK);
}

} // namespace
} // namespace calden
