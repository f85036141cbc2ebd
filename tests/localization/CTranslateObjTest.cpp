/*
 * Exercises the translation object, which merges a master file and the language files beside it
 * into one document and answers queries in the current language. The fixture writes an English
 * master and two language files, and creating the object loads them, so a test that needs other
 * content rewrites or removes files first. Results come as an HRESULT with out parameters; S_FALSE
 * stands for "no such thing" and differs from a failure. Later tests create the object through a
 * class table and inside an aggregating object, which is handed the merged text. The last ones
 * cover how the directory of the files is chosen.
 */
#include "localization/CTranslateObj.h"

#include <gtest/gtest.h>

#include "TranslationFixtures.h"
#include "localization/TranslationPath.h"
#include "support/TranslationSetup.h"

namespace calden {
namespace {

constexpr const char* kTitle = "localization/ActiveXList/ActiveX[@classname=\"MainWindow\"]/Title";
// The blanks around the equals sign belong to the case: this predicate must match just like the
// tight one before it.
constexpr const char* kOk =
    "localization/ActiveXList/ActiveX[@classname=\"MainWindow\"]/Control[@name = \"IDOK\"]/Text";
// An entry that exists with an empty text, to tell "found but empty" from "not found".
constexpr const char* kEmpty = "localization/ActiveXList/ActiveX[@classname=\"MainWindow\"]/Empty";

// Keeps the object out of SetUp, so that each test can still change the files, the settings or the
// directory before it creates one.
class TranslateObjTest : public testing::Test {
protected:
    void SetUp() override {
        setup.writeFile("TranslationFile_en.xml", test::kMasterFile);
        setup.writeFile("TranslationFile_de.xml", test::kGermanFile);
        setup.writeFile("TranslationFile_fr.xml", test::kFrenchFile);
    }

    // The text of `path`, or "<S_FALSE>" style markers for the other results.
    std::string lookUp(IZetFdtTranslation& translation, const char* path) {
        // Both start with the value a call without a result must not be confused with: the text
        // has to stay as it is, while the flag has to be cleared from true to false.
        std::string text = "<untouched>";
        VARIANT_BOOL found = VARIANT_TRUE;
        const HRESULT hr = translation.GetTranslatedText(path, &text, &found);
        if (hr == S_OK && found == VARIANT_TRUE)
            return text;
        EXPECT_EQ(found, VARIANT_FALSE);
        EXPECT_EQ(text, "<untouched>");
        return hr == S_FALSE ? "<not found>" : "<failed>";
    }

    // Holds the directory, the settings, the recorded messages and the lock count that an object
    // works with.
    test::TranslationSetup setup;
};

TEST_F(TranslateObjTest, CreatedWithEnglishCurrentAndAllLanguagesListed) {
    auto object = setup.create();
    EXPECT_TRUE(setup.services.messages.empty());
    EXPECT_EQ(object->languageCode(), "en");
    EXPECT_EQ(lookUp(*object, kTitle), "Calden");

    std::int32_t count = 0;
    ASSERT_EQ(object->GetLanguageCount(&count), S_OK);
    ASSERT_EQ(count, 3);
    std::vector<std::uint32_t> lcids;
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t lcid = 0;
        ASSERT_EQ(object->GetLanguageLcid(i, &lcid), S_OK);
        lcids.push_back(lcid);
    }
    // The master's own list, then one per file in name order.
    EXPECT_EQ(lcids, (std::vector<std::uint32_t>{1033, 1031, 1036}));

    // A marker value: an index outside 0 to 2 must fail without touching the out parameter.
    std::uint32_t lcid = 7;
    EXPECT_EQ(object->GetLanguageLcid(-1, &lcid), E_FAIL);
    EXPECT_EQ(object->GetLanguageLcid(3, &lcid), E_FAIL);
    EXPECT_EQ(lcid, 7u);
}

TEST_F(TranslateObjTest, TextsFollowTheCurrentLanguageWithoutFallback) {
    auto object = setup.create();
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(object->SetCurrentLanguage(1031, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(lookUp(*object, kTitle), "Calden DE");
    EXPECT_EQ(lookUp(*object, kOk), "OK DE");
    EXPECT_EQ(lookUp(*object, kEmpty), "") << "an empty entry is found";
    // The English texts name an about file and the German ones do not, so a fallback to English
    // would show here.
    EXPECT_EQ(lookUp(*object, "localization/StringList/AboutFile"), "<not found>");
    // A malformed path counts as "not found" for a text lookup, whereas HasEntry reports it as a
    // failure.
    EXPECT_EQ(lookUp(*object, "localization/[bad"), "<not found>");

    ASSERT_EQ(object->SetCurrentLanguage(1036, &ok), S_OK);
    EXPECT_EQ(lookUp(*object, kTitle), "Calden FR");
    // German has a text for this entry but French has not, so nothing of the language set before
    // may linger.
    EXPECT_EQ(lookUp(*object, kOk), "<not found>");

    // Unknown language: nothing changes.
    EXPECT_EQ(object->SetCurrentLanguage(1049, &ok), S_FALSE);
    EXPECT_EQ(ok, VARIANT_FALSE);
    // The refused call leaves French current, the last language that was set with success.
    EXPECT_EQ(object->languageCode(), "fr");
}

TEST_F(TranslateObjTest, LanguageWithoutCodeIsNotMadeCurrent) {
    // Three kinds of list entry: a complete one, one without a code, and one whose lcid is no
    // number.
    setup.writeFile("TranslationFile_en.xml",
                    R"(<localization><general><languages>
                       <language lcid="1033" code="en">English</language>
                       <language lcid="1040">Italiano</language>
                       <language lcid="abc" code="xx">Broken</language>
                       </languages></general>
                       <Item><locale code="en">x</locale></Item></localization>)");
    // Without the other files the list holds just the master's three entries, which fixes the
    // indexes used below.
    for (const char* name : {"TranslationFile_de.xml", "TranslationFile_fr.xml"})
        std::filesystem::remove(setup.translationDirectory + name);
    auto object = setup.create();
    VARIANT_BOOL ok = VARIANT_TRUE;
    // Italian is listed, but texts are found by the code of the language and it has none, so it is
    // refused like an unknown one.
    EXPECT_EQ(object->SetCurrentLanguage(1040, &ok), S_FALSE);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(object->languageCode(), "en");
    std::uint32_t lcid = 5;
    // Index 2 is the entry with lcid "abc". It counts as listed, but its lcid cannot be converted,
    // and the out parameter stays at 5.
    EXPECT_EQ(object->GetLanguageLcid(2, &lcid), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(lcid, 5u);
}

TEST_F(TranslateObjTest, EveryOtherFileOfTheDirectoryIsTriedInNameOrder) {
    // A sub-directory is passed over, a text file fails to parse and is skipped silently, and a
    // name that differs from the master's only in case is a language file like any other.
    std::filesystem::create_directories(setup.translationDirectory + "TranslationFile_it.xml");
    setup.writeFile("notes.txt", "not XML at all");
    std::string spanish = test::kFrenchFile;
    // 21 is the length of the two attributes being replaced, from lcid to the closing quote of the
    // code. The French file becomes a Spanish one in its language entry alone.
    spanish.replace(spanish.find("lcid=\"1036\" code=\"fr\""), 21, "lcid=\"1034\" code=\"es\"");
    // Relies on a file system that tells the two names apart; elsewhere this would overwrite the
    // master.
    setup.writeFile("TranslationFile_EN.xml", spanish);
    auto object = setup.create();
    EXPECT_TRUE(setup.services.messages.empty());
    std::vector<std::uint32_t> lcids;
    std::int32_t count = 0;
    object->GetLanguageCount(&count);
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t lcid = 0;
        object->GetLanguageLcid(i, &lcid);
        lcids.push_back(lcid);
    }
    // After the master's 1033 comes the new file with 1034, since the capitals in "EN" sort before
    // the small letters of "de" and "fr".
    EXPECT_EQ(lcids, (std::vector<std::uint32_t>{1033, 1034, 1031, 1036}));
}

TEST_F(TranslateObjTest, MasterWithoutEnglishLeavesNoLanguageCurrent) {
    setup.writeFile("TranslationFile_en.xml",
                    R"(<localization><general><languages>
                       <language lcid="1031" code="de">Deutsch</language></languages></general>
                       <Title><locale code="de">Titel</locale></Title></localization>)");
    auto object = setup.create();
    // English is the language an object starts with. When the master does not list it, none takes
    // its place, not even the German it does list.
    EXPECT_EQ(object->languageCode(), "");
    // The entry has a German text, but without a current language no text can be chosen.
    EXPECT_EQ(lookUp(*object, "localization/Title"), "<not found>");
}

TEST_F(TranslateObjTest, BrokenMasterShowsOneMessageAndEveryQueryFails) {
    // Cut off after two opening tags, so the master does not parse.
    setup.writeFile("TranslationFile_en.xml", "<localization><general>");
    auto object = setup.create();
    // One message for the whole load, although two sound language files lie beside the broken
    // master.
    ASSERT_EQ(setup.services.messages.size(), 1u);
    const MessageRequest& message = setup.services.messages[0];
    EXPECT_EQ(message.caption, "TranslationError");
    // A search that may match only at position 0 is a test for a prefix. The digits after "0x" are
    // left open.
    EXPECT_EQ(message.text.rfind("Invalid translation file:\r\nError 0x", 0), 0u) << message.text;
    EXPECT_EQ(message.owner, nullptr);

    std::int32_t count = 9;
    // Without a document the list queries answer S_FALSE, and the count is set to 0 instead of
    // keeping the 9.
    EXPECT_EQ(object->GetLanguageCount(&count), S_FALSE);
    EXPECT_EQ(count, 0);
    std::uint32_t lcid = 0;
    EXPECT_EQ(object->GetLanguageLcid(0, &lcid), S_FALSE);
    VARIANT_BOOL flag = VARIANT_TRUE;
    // Setting a language and looking up entries fail outright here, while SelectLanguage below
    // answers S_FALSE, as it does for a language that is not listed.
    EXPECT_EQ(object->SetCurrentLanguage(1033, &flag), E_FAIL);
    EXPECT_EQ(object->HasEntry(kTitle, &flag), E_FAIL);
    EXPECT_EQ(lookUp(*object, kTitle), "<failed>");
    EXPECT_EQ(object->SelectLanguage(1033, &flag), S_FALSE);
}

TEST_F(TranslateObjTest, MissingMasterIsReportedAsAnInvalidFile) {
    // Points the setting at a directory that was never made. The missing master ends in the same
    // message as a broken one.
    setup.setTranslationPath(setup.root.file("nowhere"));
    setup.create();
    ASSERT_EQ(setup.services.messages.size(), 1u);
    EXPECT_NE(setup.services.messages[0].text.find("Invalid translation file:"), std::string::npos);
}

TEST_F(TranslateObjTest, LoadTranslationXmlReplacesTheDocumentOrKeepsItOnError) {
    auto object = setup.create();
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(object->SetCurrentLanguage(1031, &ok), S_OK);
    EXPECT_EQ(lookUp(*object, kTitle), "Calden DE"); // now cached

    // The text does not parse, so the object reports it and goes on with the document and the
    // language it had.
    EXPECT_EQ(object->LoadTranslationXml("<localization>", &ok), E_FAIL);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(setup.services.messages.size(), 1u);
    EXPECT_EQ(lookUp(*object, kTitle), "Calden DE");

    // The new document has no language list at all, yet German stays current because loading does
    // not choose a language again.
    ASSERT_EQ(object->LoadTranslationXml(
                  R"(<localization><ActiveXList><ActiveX classname="MainWindow"><Title>
                     <locale code="de">Neu</locale></Title></ActiveX></ActiveXList></localization>)",
                  &ok),
              S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(object->languageCode(), "de") << "the language stays";
    // The old text of this path had already been looked up, so replacing the document must also
    // drop what was remembered from it.
    EXPECT_EQ(lookUp(*object, kTitle), "Neu");
    VARIANT_BOOL exists = VARIANT_TRUE;
    // The new document takes the place of the old one and is not merged into it, so entries it
    // lacks are gone.
    EXPECT_EQ(object->HasEntry(kOk, &exists), S_FALSE);
}

TEST_F(TranslateObjTest, HasEntryAndNullArguments) {
    auto object = setup.create();
    VARIANT_BOOL exists = VARIANT_FALSE;
    EXPECT_EQ(object->HasEntry(kOk, &exists), S_OK);
    EXPECT_EQ(exists, VARIANT_TRUE);
    EXPECT_EQ(object->HasEntry("localization/Nothing", &exists), S_FALSE);
    EXPECT_EQ(exists, VARIANT_FALSE);
    // Checked with Failed and not against S_FALSE: a path that cannot be read is an error here,
    // not a missing entry.
    EXPECT_TRUE(Failed(object->HasEntry("localization/[", &exists)));
    EXPECT_EQ(object->HasEntry(kOk, nullptr), E_POINTER);

    std::string text;
    VARIANT_BOOL found;
    // The text lookup answers a null argument with E_INVALIDARG, while the other methods here use
    // E_POINTER. The remaining arguments are valid, so the null pointer alone can be the cause.
    EXPECT_EQ(object->GetTranslatedText(kOk, nullptr, &found), E_INVALIDARG);
    EXPECT_EQ(object->GetTranslatedText(kOk, &text, nullptr), E_INVALIDARG);
    EXPECT_EQ(object->GetLanguageCount(nullptr), E_POINTER);
    EXPECT_EQ(object->GetLanguageLcid(0, nullptr), E_POINTER);
    EXPECT_EQ(object->SetCurrentLanguage(1033, nullptr), E_POINTER);
    EXPECT_EQ(object->LoadTranslationXml("<a/>", nullptr), E_POINTER);
    EXPECT_EQ(object->Initialize(nullptr), E_POINTER);
    EXPECT_EQ(object->IsAvailable(nullptr), E_POINTER);
    EXPECT_EQ(object->SelectLanguage(1033, nullptr), E_POINTER);
    EXPECT_EQ(object->GetAboutFile(nullptr), E_POINTER);
}

TEST_F(TranslateObjTest, SelectLanguageOnlyForListedLanguages) {
    auto object = setup.create();
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(object->SelectLanguage(1036, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    // Selecting a listed language also makes it the current one.
    EXPECT_EQ(object->languageCode(), "fr");
    EXPECT_EQ(object->SelectLanguage(1049, &ok), S_FALSE);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(object->IsAvailable(&ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
}

TEST_F(TranslateObjTest, AboutFileFromTheTranslationOrTheDefaultName) {
    auto object = setup.create();
    std::string path;
    ASSERT_EQ(object->GetAboutFile(&path), S_OK);
    // The English texts name the page as About_en.htm, and the translation directory is put in
    // front of it.
    EXPECT_EQ(path, setup.translationDirectory + "About_en.htm");

    VARIANT_BOOL ok = VARIANT_FALSE;
    object->SetCurrentLanguage(1031, &ok); // German names no about page
    ASSERT_EQ(object->GetAboutFile(&path), S_OK);
    // No page of another language steps in: without an entry in the current language the fixed
    // name AboutFile.htm is used.
    EXPECT_EQ(path, setup.translationDirectory + "AboutFile.htm");
}

TEST_F(TranslateObjTest, CreatedByClassAnsweringOnlyItsPublicInterfacesAndHoldingTheLock) {
    ClassObjectTable table;
    RegisterTranslateObjClass(table, setup.context());

    std::shared_ptr<IZetFdtTranslation> translation;
    ASSERT_EQ(table.createInstance(CLSID_TranslateObj, &translation), S_OK);
    // The lock counts living objects. One has been created and is held by this pointer.
    EXPECT_EQ(setup.lock.count(), 1);
    EXPECT_EQ(lookUp(*translation, kTitle), "Calden");

    std::shared_ptr<IZetFdtDtmTranslation> dtm;
    // The object has more interfaces than it gives out. Asking for one of these three must fail
    // although the class itself is registered.
    EXPECT_EQ(table.createInstance(CLSID_TranslateObj, &dtm), E_NOINTERFACE);
    std::shared_ptr<IZetFdtTranslationEvent> event;
    EXPECT_EQ(table.createInstance(CLSID_TranslateObj, &event), E_NOINTERFACE);
    std::shared_ptr<IZetFDT_AboutInformations> about;
    EXPECT_EQ(table.createInstance(CLSID_TranslateObj, &about), E_NOINTERFACE);
    std::shared_ptr<ITranslateObj> own;
    EXPECT_EQ(table.createInstance(CLSID_TranslateObj, &own), S_OK);
    // Two and not five: the three refused creations in between must have released the lock again.
    EXPECT_EQ(setup.lock.count(), 2);

    translation.reset();
    own.reset();
    // The lock is free once the last pointer to each object is gone.
    EXPECT_EQ(setup.lock.count(), 0);
}

// An object that aggregates the translation object and sees what it is handed.
class Aggregate : public ComObject, public IZetFdtTranslation {
public:
    // Creating the inner object already loads the files and calls back into LoadTranslationXml of
    // this one, before the constructor has finished.
    explicit Aggregate(const TranslationContext& context)
        : inner(CTranslateObj::Create(context, this)) {}
    void* findInterface(const Guid& iid) override {
        // Offers a single interface, the one through which the inner object hands over its text.
        return iid == IZetFdtTranslation::kIid ? static_cast<IZetFdtTranslation*>(this) : nullptr;
    }
    HRESULT LoadTranslationXml(std::string_view xml, VARIANT_BOOL* ok) override {
        // Keeps a copy, since the view passed in need not outlive the call.
        handed.emplace_back(xml);
        return inner ? inner->LoadTranslationXml(xml, ok) : (*ok = VARIANT_TRUE, S_OK);
    }
    HRESULT GetTranslatedText(std::string_view p, std::string* t, VARIANT_BOOL* f) override {
        // This and the methods after it pass straight on, so a lookup through the outer object
        // shows what the inner one holds.
        return inner->GetTranslatedText(p, t, f);
    }
    HRESULT GetLanguageCount(std::int32_t* c) override { return inner->GetLanguageCount(c); }
    HRESULT GetLanguageLcid(std::int32_t i, std::uint32_t* l) override {
        return inner->GetLanguageLcid(i, l);
    }
    HRESULT SetCurrentLanguage(std::uint32_t l, VARIANT_BOOL* ok) override {
        return inner->SetCurrentLanguage(l, ok);
    }
    HRESULT HasEntry(std::string_view p, VARIANT_BOOL* e) override { return inner->HasEntry(p, e); }

    // Has to stay ahead of the inner object: members are built in the order they are declared, and
    // creating the inner one already appends to this list.
    std::vector<std::string> handed;
    std::shared_ptr<CTranslateObj> inner;
};

TEST_F(TranslateObjTest, AggregatedObjectHandsTheMergedTextToItsController) {
    Aggregate outer(setup.context());
    // Exactly one call: the files are merged first and handed over as one text, not file by file.
    ASSERT_EQ(outer.handed.size(), 1u);
    const std::string& merged = outer.handed[0];
    // The text must begin with the root element itself, so an XML declaration in front of it would
    // fail.
    EXPECT_EQ(merged.rfind("<localization>", 0), 0u) << "no declaration";
    EXPECT_NE(merged.find("Calden DE"), std::string::npos);
    EXPECT_NE(merged.find("Calden FR"), std::string::npos);
    EXPECT_EQ(&outer.inner->controllingObject(), &outer);
    // The first load ran before `inner` was set: the inner object learnt it when asked again.
    bool loaded = false;
    // Loads the files a second time. The outer object is handed the text as before, but now it has
    // an inner object to pass it to.
    ASSERT_EQ(outer.inner->LoadTranslationFiles(&loaded), S_OK);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(lookUp(outer, kTitle), "Calden");
}

// The merged text a controller is handed parses, also when a language file used entities of
// its own.
TEST_F(TranslateObjTest, MergedTextHoldsTheTextOfALanguageFilesEntities) {
    // The German file declares an entity in its own DOCTYPE and uses it in a text. The merged text
    // starts at the root and carries no DOCTYPE, so a reference left in it could not be resolved.
    setup.writeFile("TranslationFile_de.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE localization [<!ENTITY dev "Geräte">]>
<localization>
  <general><languages><language lcid="1031" code="de">Deutsch</language></languages></general>
  <ActiveXList><ActiveX classname="MainWindow" id="main">
    <Title><locale code="de">&dev;konfiguration</locale></Title>
  </ActiveX></ActiveXList>
</localization>
)");
    Aggregate outer(setup.context());
    ASSERT_EQ(outer.handed.size(), 1u);
    VARIANT_BOOL ok = VARIANT_FALSE;
    // Passes the merged text to the inner object as it was handed over, which shows that it parses
    // by itself.
    ASSERT_EQ(outer.inner->LoadTranslationXml(outer.handed[0], &ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    ASSERT_EQ(outer.SetCurrentLanguage(1031, &ok), S_OK);
    // The entity's "Geräte" and the "konfiguration" that follows the reference have become one
    // text.
    EXPECT_EQ(lookUp(outer, kTitle), "Gerätekonfiguration");
}

TEST(TranslationPath, SettingOrDefaultAlwaysEndingWithASeparator) {
    test::TranslationSetup setup;
    struct Case {
        std::string stored;
        std::string expected;
    };
    // The longest stored path that is taken; with one character more the setting is ignored and
    // the default directory used.
    const std::string fits(259, 'a');
    const std::string tooLong(260, 'a');
    // A stored path gets a separator only if it has none, so "/opt/t" and "/opt/t/" lead to the
    // same directory.
    for (const Case& c :
         {Case{"/opt/t", "/opt/t/"}, Case{"/opt/t/", "/opt/t/"}, Case{"", setup.defaultDirectory},
          Case{fits, fits + "/"}, Case{tooLong, setup.defaultDirectory}}) {
        setup.setTranslationPath(c.stored);
        EXPECT_EQ(GetTranslationPath(setup.settings, setup.defaultDirectory), c.expected)
            << c.stored;
    }
    RegistryKey key;
    ASSERT_EQ(setup.settings.openKey(HKEY_LOCAL_MACHINE, kFilesKey, KeyAccess::Write, &key),
              RegStatus::Ok);
    // Writes the value again under the same name but as another registry type. It then counts as
    // not set, and the default comes back with its separator added.
    key.setExpandString(kTranslationPathValue, "/opt/expand");
    EXPECT_EQ(GetTranslationPath(setup.settings, "/d"), "/d/") << "a plain string only";
    key.setDWord(kTranslationPathValue, 5);
    EXPECT_EQ(GetTranslationPath(setup.settings, "/d"), "/d/");
    // With the whole key gone the default is used too. It already ends with a separator and must
    // not get a second one.
    setup.settings.deleteKeyTree(HKEY_LOCAL_MACHINE, kFilesKey);
    EXPECT_EQ(GetTranslationPath(setup.settings, "/d/"), "/d/");
}

TEST(TranslationPath, DefaultIsTheCheckoutForAProgramOfTheBuildTree) {
    // Holds for a test program that runs from the build tree; the source directory comes in as a
    // macro.
    EXPECT_EQ(DefaultTranslationDirectory(), std::string(CALDEN_SOURCE_DIR) + "/Translation/");
}

} // namespace
} // namespace calden
