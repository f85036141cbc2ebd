// The translation data the program ships in Translation/, loaded through the program's own merge:
// every item the program looks up must give, in each language, the text of that very item of
// the language's file, and every file the data names must be there.

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "localization/CTranslateObj.h"
#include "support/TranslationSetup.h"
#include "xml/XmlDocument.h"

namespace calden {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kDirectory = std::string(CALDEN_SOURCE_DIR) + "/Translation/";

struct Language {
    std::uint32_t lcid;
    std::string code;
    std::string file;
    std::string name; // as the language menu shows it
};
const std::vector<Language> kLanguages = {
    {1033, "en", "TranslationFile_en.xml", "English"},
    {1031, "de", "TranslationFile_de.xml", "Deutsch"},
    {1036, "fr", "TranslationFile_fr.xml", "Français"},
};

// An item the program looks up: the path it asks for (formatted as the program formats it) and
// the path of the same item in a translation file by the attributes that identify it there.
struct LookedUpItem {
    std::string lookup;
    std::string file;
    bool translated; // its text must differ between the three languages
    bool fileName;   // its text names a file of the translation directory
};

const std::string kMain = "localization/ActiveXList/ActiveX[@classname=\"MainWindow\"]";
const std::string kAbout = "localization/ActiveXList/ActiveX[@classname=\"About\"]";
const std::string kFileMain = "localization/ActiveXList/ActiveX[@id='MainWindow']";
const std::string kFileAbout = "localization/ActiveXList/ActiveX[@id='About']";
const std::string kPositionPattern = kMain + "/Menu[@name = \"Main\"]/Menu[@position = \"";

// The built-in menu: position key, command (0 for a menu), and whether the text is translated
// (German keeps "Extras").
struct MenuItem {
    std::string key;
    int command;
    bool translated;
};
const std::vector<MenuItem> kMenu = {
    {"0", 0, true},       {"0,0", 57601, true}, {"0,1", 57604, true}, {"0,3", 57607, true},
    {"0,5", 57665, true}, {"1", 0, true},       {"1,0", 32792, true}, {"1,1", 32793, true},
    {"1,2", 59392, true}, {"1,3", 32795, true}, {"2", 0, true},       {"2,0", 32797, true},
    {"2,1", 32798, true}, {"2,2", 32796, true}, {"3", 0, false},      {"3,0", 0, true},
    {"4", 0, true},       {"4,0", 32808, true}, {"4,1", 57664, true},
};
// The built-in texts of the items without command, which the lookup by name is made with.
const std::vector<std::pair<std::string, bool>> kMenuNames = {
    {"&File", true},     {"&View", true}, {"&Device", true},   {"E&xtras", false},
    {"&Language", true}, {"&Help", true}, {"Languages", true},
};
const std::vector<std::string> kToolbarNames = {
    "ID_TB_MEASURING", "ID_TB_DOWNLOAD",  "ID_TB_OFFLINEDLG", "ID_TB_UPLOAD",
    "ID_FILE_OPEN",    "ID_FILE_SAVE_AS", "ID_FILE_PRINT",
};

std::vector<LookedUpItem> lookedUpItems(const XmlDocument& master) {
    std::vector<LookedUpItem> items = {
        {kMain + "/Title", kFileMain + "/Title", false, false},
        {kMain + "/HelpFile", kFileMain + "/HelpFile", true, true},
        {kMain + "/Control[@name = \"IDC_STATIC_BANNER\"]/Text",
         kFileMain + "/Control[@name='IDC_STATIC_BANNER']/Text", false, true},
        {kMain + "/Control[@name = \"IDI_VARNELFRAME\"]/Text",
         kFileMain + "/Control[@name='IDI_VARNELFRAME']/Text", false, true},
        {kAbout + "/Title", kFileAbout + "/Title", true, false},
        {kAbout + "/Version", kFileAbout + "/Version", false, false},
        {kAbout + "/Control[@name = \"IDC_About_Icon\"]/Text",
         kFileAbout + "/Control[@name='IDC_About_Icon']/Text", false, true},
        {kAbout + "/Control[@name = \"IDC_About_Info\"]/Text",
         kFileAbout + "/Control[@name='IDC_About_Info']/Text", true, false},
        {kAbout + "/Control[@name = \"IDOK\"]/Text", kFileAbout + "/Control[@name='IDOK']/Text",
         false, false},
        {"localization/StringList/AboutFile", "localization/StringList/AboutFile", true, true},
    };
    // The device pane, by its control identifier and by its name.
    for (const std::string part : {"/Text", "/Tooltip"}) {
        const std::string file = kFileMain + "/Control[@name='IDC_PLUGINFRAME1']" + part;
        items.push_back({kMain + "/Control[@resId = \"1001\"]" + part, file, true, false});
        items.push_back(
            {kMain + "/Control[@name = \"IDC_PLUGINFRAME1\"]" + part, file, true, false});
    }
    for (const std::string& name : kToolbarNames)
        items.push_back({kMain + "/Toolbar/Icon[@name = \"" + name + "\"]/Text",
                         kFileMain + "/Toolbar/Icon[@name='" + name + "']/Text", true, false});
    for (const MenuItem& item : kMenu) {
        items.push_back({kPositionPattern + item.key + "\"]/Text",
                         kFileMain + "/Menu[@name='Main']/Menu[@id='pos-" + item.key + "']/Text",
                         item.translated, false});
        if (item.command != 0) {
            const std::string command = std::to_string(item.command);
            items.push_back({kMain + "/Menu[@resId = \"" + command + "\"]/Text",
                             kFileMain + "/Menu[@id='cmd-" + command + "']/Text", true, false});
        }
    }
    items.push_back({kMain + "/Menu[@resId = \"32809\"]/Text",
                     kFileMain + "/Menu[@id='cmd-32809']/Text", true, false});
    for (const auto& [name, translated] : kMenuNames)
        items.push_back({kMain + "/Menu[@name = \"" + name + "\"]/Text",
                         kFileMain + "/Menu[@name='" + name + "']/Text", translated, false});
    for (const std::string number : {"102", "103", "104", "105", "106"})
        items.push_back({"localization/UserMessages/Message[@resId=\"" + number + "\"]",
                         "localization/UserMessages/Message[@id='" + number + "']", number != "104",
                         false});

    // The texts for the DTMs (pluginframe/DtmTexts looks them up by id): every one of the master.
    XmlNodeList parameters;
    EXPECT_EQ(master.selectNodes("localization/DTM/ParameterList/Parameter", &parameters), S_OK);
    for (std::size_t i = 0; i < parameters.length(); ++i) {
        XmlNode id;
        parameters.item(i).selectSingleNode("@id", &id);
        const std::string path =
            "localization/DTM/ParameterList/Parameter[@id='" + id.text() + "']";
        items.push_back({path, path, false, false});
    }
    XmlNodeList enumerations;
    EXPECT_EQ(master.selectNodes("localization/DTM/EnumerationList/Enumeration", &enumerations),
              S_OK);
    for (std::size_t i = 0; i < enumerations.length(); ++i) {
        XmlNode parameter, id;
        enumerations.item(i).selectSingleNode("@parId", &parameter);
        enumerations.item(i).selectSingleNode("@id", &id);
        const std::string path = "localization/DTM/EnumerationList/Enumeration[@parId='" +
                                 parameter.text() + "'][@id='" + id.text() + "']";
        items.push_back({path, path, false, false});
    }
    XmlNodeList messages;
    EXPECT_EQ(master.selectNodes("localization/DTM/MessageList/Message", &messages), S_OK);
    for (std::size_t i = 0; i < messages.length(); ++i) {
        XmlNode id;
        messages.item(i).selectSingleNode("@id", &id);
        const std::string path = "localization/DTM/MessageList/Message[@id='" + id.text() + "']";
        items.push_back({path, path, false, false});
    }
    EXPECT_GT(parameters.length(), 0u);
    EXPECT_GT(enumerations.length(), 0u);
    EXPECT_GT(messages.length(), 0u);
    return items;
}

XmlDocument loadFile(const std::string& name) {
    XmlDocument document;
    EXPECT_TRUE(document.load(kDirectory + name)) << name;
    return document;
}

// The text of the item at `path` of a translation file, which must hold exactly one `locale`,
// in the file's own language.
std::optional<std::string> fileText(const XmlDocument& file, const std::string& path,
                                    const std::string& code) {
    XmlNodeList locales;
    if (file.selectNodes(path + "/locale", &locales) != S_OK || locales.length() != 1) {
        ADD_FAILURE() << "not one locale at " << path;
        return std::nullopt;
    }
    XmlNode codeAttribute;
    locales.item(0).selectSingleNode("@code", &codeAttribute);
    EXPECT_EQ(codeAttribute.text(), code) << path;
    return locales.item(0).text();
}

class TranslationDataTest : public ::testing::Test {
protected:
    TranslationDataTest() { setup_.setTranslationPath(kDirectory); }

    // The translation object of the shipped data; loading shows no message.
    std::shared_ptr<CTranslateObj> load() {
        auto translator = setup_.create();
        EXPECT_THAT(setup_.services.messages, IsEmpty());
        return translator;
    }

    static void select(CTranslateObj& translator, const Language& language) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        EXPECT_EQ(translator.SetCurrentLanguage(language.lcid, &ok), S_OK) << language.code;
        EXPECT_EQ(ok, VARIANT_TRUE);
    }

    static std::optional<std::string> lookUp(CTranslateObj& translator, const std::string& path) {
        std::string text;
        VARIANT_BOOL found = VARIANT_FALSE;
        if (translator.GetTranslatedText(path, &text, &found) != S_OK || found != VARIANT_TRUE)
            return std::nullopt;
        return text;
    }

    static bool exists(CTranslateObj& translator, const std::string& path) {
        VARIANT_BOOL exists = VARIANT_FALSE;
        translator.HasEntry(path, &exists);
        return exists == VARIANT_TRUE;
    }

    test::TranslationSetup setup_;
};

TEST_F(TranslationDataTest, ListsEachLanguageOnceWithItsNameFromTheMaster) {
    auto translator = load();
    std::int32_t count = 0;
    ASSERT_EQ(translator->GetLanguageCount(&count), S_OK);
    std::vector<std::uint32_t> lcids;
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t lcid = 0;
        EXPECT_EQ(translator->GetLanguageLcid(i, &lcid), S_OK);
        lcids.push_back(lcid);
    }
    EXPECT_THAT(lcids, ElementsAre(1033u, 1031u, 1036u));

    // The language menu names the n-th language of the merged list after the n-th of the master.
    const XmlDocument master = loadFile("TranslationFile_en.xml");
    XmlNodeList names;
    ASSERT_EQ(master.selectNodes("localization/general/languages/language[@lcid]", &names), S_OK);
    ASSERT_EQ(names.length(), kLanguages.size());
    for (std::size_t i = 0; i < kLanguages.size(); ++i) {
        XmlNode lcid;
        names.item(i).selectSingleNode("@lcid", &lcid);
        EXPECT_EQ(lcid.text(), std::to_string(kLanguages[i].lcid));
        EXPECT_EQ(names.item(i).text(), kLanguages[i].name);
        select(*translator, kLanguages[i]);
        EXPECT_EQ(translator->languageCode(), kLanguages[i].code);
    }
}

TEST_F(TranslationDataTest, EveryLookedUpItemGivesTheTextOfThatItemInEachLanguage) {
    auto translator = load();
    const auto items = lookedUpItems(loadFile("TranslationFile_en.xml"));
    std::map<std::string, std::map<std::string, std::string>> texts; // lookup -> code -> text
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.code);
        const XmlDocument file = loadFile(language.file);
        select(*translator, language);
        for (const LookedUpItem& item : items) {
            SCOPED_TRACE(item.lookup);
            const auto text = lookUp(*translator, item.lookup);
            ASSERT_TRUE(text.has_value());
            EXPECT_FALSE(text->empty());
            EXPECT_EQ(text, fileText(file, item.file, language.code));
            texts[item.lookup][language.code] = *text;
        }
    }
    for (const LookedUpItem& item : items) {
        if (!item.translated)
            continue;
        const auto& byCode = texts[item.lookup];
        EXPECT_NE(byCode.at("en"), byCode.at("de")) << item.lookup;
        EXPECT_NE(byCode.at("en"), byCode.at("fr")) << item.lookup;
        EXPECT_NE(byCode.at("de"), byCode.at("fr")) << item.lookup;
    }
}

TEST_F(TranslationDataTest, EveryFileTheDataNamesIsInTheDirectory) {
    auto translator = load();
    const auto items = lookedUpItems(loadFile("TranslationFile_en.xml"));
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.code);
        select(*translator, language);
        for (const LookedUpItem& item : items) {
            if (!item.fileName)
                continue;
            const std::string name = lookUp(*translator, item.lookup).value_or("");
            // A name with a directory part would be taken as a path of its own.
            EXPECT_EQ(name.find('/'), std::string::npos) << item.lookup;
            EXPECT_TRUE(std::filesystem::is_regular_file(kDirectory + name))
                << item.lookup << ": " << name;
            if (name.ends_with(".svg")) {
                XmlDocument picture;
                EXPECT_TRUE(picture.load(kDirectory + name)) << name;
            }
        }
        std::string aboutPage;
        EXPECT_EQ(translator->GetAboutFile(&aboutPage), S_OK);
        EXPECT_NE(aboutPage, kDirectory + "AboutFile.htm");
        EXPECT_TRUE(std::filesystem::is_regular_file(aboutPage)) << aboutPage;
    }
}

// Position keys name whatever stands at that place when the window is translated: a separator,
// or, once the language menu is built, a language. Entries there would overwrite them.
TEST_F(TranslationDataTest, MenuLeavesSeparatorsAndLanguageItemsAlone) {
    auto translator = load();
    for (const std::string key : {"0,2", "0,4", "3,0,0", "3,0,1", "3,0,2"})
        EXPECT_FALSE(exists(*translator, kPositionPattern + key + "\"]")) << key;
    for (std::size_t i = 0; i < kLanguages.size(); ++i) {
        EXPECT_FALSE(exists(*translator, kMain + "/Menu[@name = \"" + kLanguages[i].name + "\"]"));
        EXPECT_FALSE(
            exists(*translator, kMain + "/Menu[@resId = \"" + std::to_string(40000 + i) + "\"]"));
    }
}

// --- The files themselves --------------------------------------------------------------------

struct FileItem {
    std::string path;     // element names with all their attributes
    std::string identity; // element names with the attributes the merge matches: id, name, parId
    std::vector<std::string> codes; // of its `locale` children
};

void collectItems(const XmlNode& element, const std::string& path, const std::string& identity,
                  std::vector<FileItem>* items) {
    XmlNodeList children;
    element.selectNodes("*", &children);
    FileItem item{path, identity, {}};
    for (std::size_t i = 0; i < children.length(); ++i) {
        const XmlNode child = children.item(i);
        const std::string name = child.nodeName();
        if (name == "locale") {
            XmlNode code;
            child.selectSingleNode("@code", &code);
            item.codes.push_back(code.text());
            continue;
        }
        std::string childPath = path + "/" + name;
        std::string childIdentity = identity + "/" + name;
        XmlNodeList attributes;
        child.selectNodes("@*", &attributes);
        for (std::size_t a = 0; a < attributes.length(); ++a)
            childPath +=
                "[@" + attributes.item(a).nodeName() + "='" + attributes.item(a).text() + "']";
        for (const char* attribute : {"id", "name", "parId"}) {
            XmlNode value;
            if (child.selectSingleNode(std::string("@") + attribute, &value) != S_OK)
                continue;
            // The merge quotes these values with apostrophes.
            EXPECT_EQ(value.text().find('\''), std::string::npos) << childPath;
            childIdentity += std::string("[@") + attribute + "='" + value.text() + "']";
        }
        collectItems(child, childPath, childIdentity, items);
    }
    if (!item.codes.empty())
        items->push_back(item);
}

std::vector<FileItem> itemsOf(const XmlDocument& file) {
    std::vector<FileItem> items;
    collectItems(file.documentElement(), "/localization", "/localization", &items);
    return items;
}

TEST(TranslationFiles, MasterItemsAreToldApartByTheAttributesTheMergeMatches) {
    const auto items = itemsOf(loadFile("TranslationFile_en.xml"));
    ASSERT_FALSE(items.empty());
    std::set<std::string> identities;
    for (const FileItem& item : items) {
        EXPECT_TRUE(identities.insert(item.identity).second)
            << "shared by two items: " << item.identity;
        EXPECT_THAT(item.codes, ElementsAre("en")) << item.path;
    }
}

TEST(TranslationFiles, EachLanguageFileHoldsEveryItemOfTheMasterOnceInItsLanguage) {
    const auto master = itemsOf(loadFile("TranslationFile_en.xml"));
    for (const Language& language : kLanguages) {
        if (language.code == "en")
            continue;
        SCOPED_TRACE(language.file);
        const auto items = itemsOf(loadFile(language.file));
        std::vector<std::string> masterPaths, paths;
        for (const FileItem& item : master)
            masterPaths.push_back(item.path);
        for (const FileItem& item : items) {
            paths.push_back(item.path);
            EXPECT_THAT(item.codes, ElementsAre(language.code)) << item.path;
        }
        EXPECT_EQ(paths, masterPaths);

        // Its own language comes first; the master's list is the one the program offers.
        const XmlDocument file = loadFile(language.file);
        XmlNode first, lcid, code;
        ASSERT_EQ(file.selectSingleNode("localization/general/languages/language", &first), S_OK);
        first.selectSingleNode("@lcid", &lcid);
        first.selectSingleNode("@code", &code);
        EXPECT_EQ(lcid.text(), std::to_string(language.lcid));
        EXPECT_EQ(code.text(), language.code);
    }
}

// The typography a German or French reader expects, in the texts of the translation files and
// in the help and about pages: "…" rather than three points, a real plural rather than
// "Gerät(e)", German quotes „…“, and in French a narrow no-break space (U+202F) before
// : ; ! ? and inside « ».
std::vector<std::string> typographyFaults(const std::string& text, const std::string& code) {
    const std::string narrowSpace = "\u202F";
    std::vector<std::string> faults;
    const auto fault = [&](std::size_t at, const char* what) {
        faults.push_back(std::string(what) + " in: " + text.substr(at < 30 ? 0 : at - 30, 60));
    };
    // "Gerät(e)", "appareil(s)"; a unit such as "(s)" after a blank is no plural.
    for (const char* plural : {"(s)", "(e)", "(en)", "(n)"}) {
        const std::size_t at = text.find(plural);
        if (at != std::string::npos && at > 0 && text[at - 1] != ' ')
            fault(at, "a plural in brackets");
    }
    if (const std::size_t at = text.find("..."); at != std::string::npos)
        fault(at, "three points");
    if (code == "de") {
        if (const std::size_t at = text.find('"'); at != std::string::npos)
            fault(at, "a straight quote");
    }
    if (code != "fr")
        return faults;
    const auto follows = [&](std::size_t at) {
        return at >= narrowSpace.size() &&
               text.compare(at - narrowSpace.size(), narrowSpace.size(), narrowSpace) == 0;
    };
    for (std::size_t at = text.find_first_of(":;!?"); at != std::string::npos;
         at = text.find_first_of(":;!?", at + 1)) {
        const unsigned char next = at + 1 < text.size() ? text[at + 1] : ' ';
        if (!follows(at) && (std::isalnum(next) || next == '/' || next == '\\'))
            continue; // not a sign of the sentence: a path or a pattern
        if (!follows(at))
            fault(at, "no narrow space before a sign");
    }
    const std::string opening = "\u00AB", closing = "\u00BB";
    for (std::size_t at = text.find(opening); at != std::string::npos;
         at = text.find(opening, at + 1)) {
        if (text.compare(at + opening.size(), narrowSpace.size(), narrowSpace) != 0)
            fault(at, "no narrow space inside the quotes");
    }
    for (std::size_t at = text.find(closing); at != std::string::npos;
         at = text.find(closing, at + 1)) {
        if (!follows(at))
            fault(at, "no narrow space inside the quotes");
    }
    return faults;
}

// The text of a page: its body without tags, with the entities it uses as their characters.
std::string pageText(const std::string& page) {
    std::string text;
    bool inTag = false;
    for (const char c : page.substr(page.find("<body>"))) {
        if (c == '<' || c == '>')
            inTag = c == '<';
        else if (!inTag)
            text += c;
    }
    for (const auto& [entity, character] :
         {std::pair{"&gt;", ">"}, std::pair{"&lt;", "<"}, std::pair{"&amp;", "&"}}) {
        for (std::size_t at = text.find(entity); at != std::string::npos;
             at = text.find(entity, at))
            text.replace(at, std::string_view(entity).size(), character);
    }
    return text;
}

TEST(TranslationFiles, TextsAndPagesFollowTheTypographyOfTheirLanguage) {
    for (const Language& language : kLanguages) {
        if (language.code == "en")
            continue;
        SCOPED_TRACE(language.code);
        const XmlDocument file = loadFile(language.file);
        XmlNodeList locales;
        ASSERT_EQ(file.selectNodes("//locale", &locales), S_OK);
        for (std::size_t i = 0; i < locales.length(); ++i)
            EXPECT_THAT(typographyFaults(locales.item(i).text(), language.code), IsEmpty());
        for (const std::string page : {"Calden_", "AboutFile_"}) {
            const std::string name = page + language.code + (page == "Calden_" ? ".html" : ".htm");
            std::ifstream in(kDirectory + name);
            const std::string content{std::istreambuf_iterator<char>(in), {}};
            ASSERT_FALSE(content.empty()) << name;
            EXPECT_THAT(typographyFaults(pageText(content), language.code), IsEmpty()) << name;
        }
    }
}

} // namespace
} // namespace calden
