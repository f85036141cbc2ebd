/*
 * Checks how the text of a numbered user message is found and how a class label is built from a
 * pattern. GetUserMessage asks a translation object for the item whose resId is the message number
 * and falls back to the text built into the program when nothing is found. One test runs it
 * against a real translator fed with two small language files; others use a fake that answers from
 * a table and records the paths asked for. The built-in texts are also compared with the master
 * file, so the two cannot drift apart unnoticed.
 */
#include "uitranslation/UserMessages.h"

#include <climits>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "support/TranslationSetup.h"
#include "xml/XmlDocument.h"

namespace calden {
namespace {

// Message 102 only in English, 106 translated to an empty German text, 900 has no built-in
// text.
const std::string kMaster = R"(<?xml version="1.0" encoding="UTF-8"?>
<localization>
  <general><languages><language lcid="1033" code="en">English</language></languages></general>
  <UserMessages>
    <Message resId="102" id="102"><locale code="en">Nothing open</locale></Message>
    <Message resId="105" id="105"><locale code="en">Group %d</locale></Message>
    <Message resId="106" id="106"><locale code="en">Start without a project</locale></Message>
    <Message resId="900" id="900"><locale code="en">Only translated</locale></Message>
  </UserMessages>
</localization>
)";
// Leaves out 102 and 900, so the German cases cover the three outcomes: item absent (102, 900),
// item with text (105) and item present but empty (106).
const std::string kGerman = R"(<?xml version="1.0" encoding="UTF-8"?>
<localization>
  <general><languages><language lcid="1031" code="de">Deutsch</language></languages></general>
  <UserMessages>
    <Message resId="105" id="105"><locale code="de">Klasse %d</locale></Message>
    <Message resId="106" id="106"><locale code="de"></locale></Message>
  </UserMessages>
</localization>
)";

TEST(UserMessagesTest, TranslationOfTheCurrentLanguageOverridesTheBuiltInText) {
    test::TranslationSetup setup;
    setup.writeFile("TranslationFile_en.xml", kMaster);
    setup.writeFile("TranslationFile_de.xml", kGerman);
    auto translator = setup.create();

    // One lookup: the language to switch to, the message number and the text that must come back.
    struct Case {
        std::uint32_t lcid;
        std::int32_t id;
        const char* text;
    };
    for (const Case& c : {
             // Each text in kMaster differs from the built-in one, so the result shows its source:
             // 102 is "Nothing open" from the file but "No Project" when built in. 103 is in
             // neither file and has only the built-in text; 901 has no text anywhere and gives an
             // empty string.
             Case{1033, 102, "Nothing open"},
             Case{1033, 103, "Projects (*.qmx)|*.qmx|All Files (*.*)|*.*||"},
             Case{1033, 105, "Group %d"},
             Case{1033, 900, "Only translated"},
             Case{1033, 901, ""},
             Case{1031, 102, "No Project"}, // no German text: built in
             Case{1031, 105, "Klasse %d"},
             Case{1031, 106, ""}, // an empty translation is taken
             Case{1031, 900, ""},
         }) {
        SCOPED_TRACE(testing::Message() << c.lcid << "/" << c.id);
        VARIANT_BOOL ok = VARIANT_FALSE;
        // The lookup depends on the translator's current language, so a failed switch would make
        // the rest of the case meaningless. The same translator serves all cases, which also shows
        // that moving from 1033 to 1031 takes effect.
        ASSERT_EQ(translator->SetCurrentLanguage(c.lcid, &ok), S_OK);
        // Starting from a non-empty string proves that an empty result is really written and not
        // just left over.
        std::string text = "previous";
        // The result is S_OK even for a number without any text; the caller sees that only from
        // the empty string.
        EXPECT_EQ(GetUserMessage(translator.get(), c.id, &text), S_OK);
        EXPECT_EQ(text, c.text);
    }
}

// Answers from a table; everything else is not found.
class FakeTranslation : public IZetFdtTranslation {
public:
    struct Answer {
        HRESULT result;
        VARIANT_BOOL found;
        std::string text;
    };
    // std::less<> allows find() with a string_view, without building a std::string key first.
    std::map<std::string, Answer, std::less<>> answers;
    // Paths in the order they were asked for; an empty list proves that no lookup took place.
    std::vector<std::string> asked;

    HRESULT GetTranslatedText(std::string_view path, std::string* text,
                              VARIANT_BOOL* found) override {
        // Recorded before the search, so paths without an answer count as asked too.
        asked.emplace_back(path);
        const auto answer = answers.find(path);
        // On this branch *text is not touched, so a caller that used it without checking would see
        // its own old value.
        if (answer == answers.end()) {
            *found = VARIANT_FALSE;
            return S_FALSE;
        }
        *text = answer->second.text;
        *found = answer->second.found;
        return answer->second.result;
    }
    // Apart from GetTranslatedText every method fails, so a message lookup that came to depend on
    // one of them would show up here.
    HRESULT GetLanguageCount(std::int32_t*) override { return E_FAIL; }
    HRESULT GetLanguageLcid(std::int32_t, std::uint32_t*) override { return E_FAIL; }
    HRESULT SetCurrentLanguage(std::uint32_t, VARIANT_BOOL*) override { return E_FAIL; }
    HRESULT LoadTranslationXml(std::string_view, VARIANT_BOOL*) override { return E_FAIL; }
    // Also reports a test failure when called: the lookup has to manage with the single
    // GetTranslatedText call.
    HRESULT HasEntry(std::string_view, VARIANT_BOOL*) override {
        ADD_FAILURE() << "HasEntry is not asked";
        return E_FAIL;
    }
};

TEST(UserMessagesTest, BuiltInTextsAndFailedLookUps) {
    FakeTranslation translation;
    const std::string path102 = "localization/UserMessages/Message[@resId=\"102\"]";
    // A text and a found flag come with a failing result. The result code must win, so 102 still
    // gives "No Project".
    translation.answers[path102] = {E_FAIL, VARIANT_TRUE, "failed call"};
    // The reverse: the call succeeds and delivers a text but says it was not found, so 104 gives
    // the built-in "qmx".
    translation.answers["localization/UserMessages/Message[@resId=\"104\"]"] = {S_OK, VARIANT_FALSE,
                                                                                "not found"};
    struct Case {
        std::int32_t id;
        const char* text;
    };
    // 103, 105 and 106 have no entry in the table and take the S_FALSE path to their built-in
    // texts. 101 and -1 have no built-in text either and end up empty.
    for (const Case& c :
         {Case{102, "No Project"}, Case{103, "Projects (*.qmx)|*.qmx|All Files (*.*)|*.*||"},
          Case{104, "qmx"}, Case{105, "Class %d"}, Case{106, "Open an empty project"},
          Case{101, ""}, Case{-1, ""}}) {
        SCOPED_TRACE(c.id);
        std::string text = "previous";
        EXPECT_EQ(GetUserMessage(&translation, c.id, &text), S_OK);
        EXPECT_EQ(text, c.text);
    }
    // 102 is the first case, so the first recorded path fixes the exact spelling of the query,
    // including the quotes around the number.
    EXPECT_EQ(translation.asked.front(), path102);
}

// The built-in text of each message is the English of the shipped master file, the fallback
// wherever a translation lacks the item.
TEST(UserMessagesTest, BuiltInTextsAreThoseOfTheMasterFile) {
    XmlDocument master;
    ASSERT_TRUE(master.load(CALDEN_SOURCE_DIR "/Translation/TranslationFile_en.xml"));
    XmlNodeList messages;
    ASSERT_EQ(master.selectNodes("localization/UserMessages/Message", &messages), S_OK);
    // Without this an empty selection would skip the loop and the test would pass without
    // comparing anything.
    ASSERT_GT(messages.length(), 0U);
    for (std::size_t i = 0; i < messages.length(); ++i) {
        // A message without a resId becomes an empty string, on which std::stoi below throws, so
        // such an entry fails the test.
        const std::string resId = messages.item(i).attribute("resId").value_or("");
        SCOPED_TRACE(resId);
        XmlNode english;
        // The result is not checked: without an English locale the node stays null, its text is
        // empty, and the built-in text then has to be empty as well.
        messages.item(i).selectSingleNode("locale[@code='en']", &english);
        EXPECT_EQ(BuiltInUserMessage(std::stoi(resId)), english.text());
    }
}

TEST(UserMessagesTest, NoTranslatorOrNoOutAddressIsRefusedWithoutWriting) {
    FakeTranslation translation;
    std::string text = "kept";
    EXPECT_EQ(GetUserMessage(nullptr, 102, &text), E_POINTER);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(GetUserMessage(&translation, 102, nullptr), E_POINTER);
    // The null out address is refused before the translator is consulted, not after a wasted
    // lookup.
    EXPECT_TRUE(translation.asked.empty());
}

TEST(UserMessagesTest, ClassLabelPatternIsNeverUsedAsAFormat) {
    struct Case {
        const char* pattern;
        std::int32_t classId;
        const char* label;
    };
    // Traced for "%%d %d" with 4: "%%" becomes a plain "%", the "d" after it is ordinary text, and
    // the following "%d" takes the number, giving "%d 4". A "%" at the very end stays. INT_MIN is
    // included because its negation does not fit in 32 bits, so digits cannot be made by flipping
    // the sign.
    for (const Case& c : {
             Case{"Class %d", 7, "Class 7"},
             Case{"%d. Klasse", 12, "12. Klasse"},
             Case{"Projects", 7, "Projects"},
             Case{"", 7, ""},
             Case{"%d/%d", 3, "3/%d"},       // only the first number is filled in
             Case{"%s %n %d", 3, "%s %n 3"}, // other conversions stay text
             Case{"100%% %d", 4, "100% 4"},
             Case{"%%d %d", 4, "%d 4"},
             Case{"Class %", 4, "Class %"},
             Case{"Class %d", -5, "Class -5"},
             Case{"%d", INT_MIN, "-2147483648"},
         }) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FormatClassLabel(c.pattern, c.classId), c.label);
    }
}

} // namespace
} // namespace calden
