#include "localization/TranslationMerge.h"

#include <random>

#include <gtest/gtest.h>

#include "TranslationFixtures.h"
#include "support/TemporaryDirectory.h"
#include "xml/ElementPathIndex.h"
#include "xml/XmlHelpers.h"

namespace calden {
namespace {

XmlDocument parse(const std::string& text) {
    std::optional<XmlDocument> document = LoadDomDocumentFromXml(text);
    if (!document)
        throw std::runtime_error("fixture does not parse");
    return std::move(*document);
}

std::string pathOf(const XmlDocument& document, const std::string& xpath) {
    XmlNode node;
    EXPECT_EQ(document.selectSingleNode(xpath, &node), S_OK) << xpath;
    std::string path;
    EXPECT_EQ(BuildNodePath(node, &path), S_OK);
    return path;
}

TEST(BuildNodePath, NamesElementsAndOnlyTheIdentifyingAttributes) {
    const XmlDocument document = parse(R"(<localization><ActiveXList>
        <ActiveX classname="About"><Control name="IDOK" resId="1"><Text>
        <locale code="en">OK</locale></Text></Control></ActiveX>
        <Item parId="p" name="n" id="i" position="3"/>
        </ActiveXList></localization>)");
    EXPECT_EQ(pathOf(document, "//Control/Text/locale"),
              "/localization/ActiveXList/ActiveX/Control[@name='IDOK']/Text/locale");
    // Always id, then name, then parId, whatever the order in the file.
    EXPECT_EQ(pathOf(document, "//Item"),
              "/localization/ActiveXList/Item[@id='i'][@name='n'][@parId='p']");
    EXPECT_EQ(pathOf(document, "/localization"), "/localization");

    std::string path;
    EXPECT_EQ(BuildNodePath(XmlNode(), &path), E_INVALIDARG);
    EXPECT_EQ(BuildNodePath(document.documentElement(), nullptr), E_INVALIDARG);
}

class MergeLanguageFileTest : public testing::Test {
protected:
    std::string text(const XmlDocument& document, const std::string& xpath) {
        std::string result;
        EXPECT_EQ(SelectNodeText(document.node(), xpath, &result), S_OK) << xpath;
        return result;
    }
    test::TemporaryDirectory directory;
};

TEST_F(MergeLanguageFileTest, AppendsTheFirstMatchOfEachItemAndTheLanguage) {
    XmlDocument master = parse(test::kMasterFile);
    ASSERT_EQ(MergeLanguageFile(directory.write("de.xml", test::kGermanFile), master), S_OK);

    EXPECT_EQ(text(master, "//Control[@name='IDOK']/Text/locale[@code='de']"), "OK DE");
    EXPECT_EQ(text(master, "//Control[@name='IDCANCEL']/Text/locale[@code='de']"), "Abbrechen");
    // Messages differ only in resId, which does not identify: both get the first one's text.
    EXPECT_EQ(text(master, "//Message[@resId='102']/locale[@code='de']"), "Projekte");
    EXPECT_EQ(text(master, "//Message[@resId='105']/locale[@code='de']"), "Projekte");
    // The language list grows by the file's language; the item without German stays English.
    XmlNodeList languages;
    master.selectNodes("//languages/language", &languages);
    ASSERT_EQ(languages.length(), 2u);
    EXPECT_EQ(languages.item(1).attribute("lcid"), "1031");
    EXPECT_FALSE(HasNode(master.node(), "//AboutFile/locale[@code='de']"));
}

TEST_F(MergeLanguageFileTest, EachFileSelectsTheEnglishEntriesOfTheMasterAsItStands) {
    XmlDocument master = parse(test::kMasterFile);
    // A file whose entries say en adds English entries; the next file sees them too, so its
    // title is added once for each.
    std::string englishCopy = test::kGermanFile;
    for (std::size_t at; (at = englishCopy.find("code=\"de\"")) != std::string::npos;)
        englishCopy.replace(at, 9, "code=\"en\"");
    MergeLanguageFile(directory.write("a.xml", englishCopy), master);
    MergeLanguageFile(directory.write("b.xml", test::kFrenchFile), master);
    XmlNodeList french;
    master.selectNodes("//Title/locale[@code='fr']", &french);
    EXPECT_EQ(french.length(), 2u);
}

TEST_F(MergeLanguageFileTest, ApostropheInAnIdentifyingValueLeavesTheItemUnmerged) {
    XmlDocument master = parse(R"(<localization><A name="it's"><locale code="en">x</locale></A>
                 <B name="plain"><locale code="en">y</locale></B></localization>)");
    const std::string language =
        R"(<localization><A name="it's"><locale code="de">X</locale></A>
           <B name="plain"><locale code="de">Y</locale></B></localization>)";
    ASSERT_EQ(MergeLanguageFile(directory.write("de.xml", language), master), S_OK);
    EXPECT_FALSE(HasNode(master.node(), "//A/locale[@code='de']"));
    EXPECT_TRUE(HasNode(master.node(), "//B/locale[@code='de']"));
}

TEST_F(MergeLanguageFileTest, FileThatDoesNotParseChangesNothing) {
    XmlDocument master = parse(test::kMasterFile);
    const std::string before = master.xml();
    EXPECT_EQ(MergeLanguageFile(directory.write("notes.txt", "just text"), master), S_FALSE);
    EXPECT_EQ(MergeLanguageFile(directory.file("missing.xml"), master), S_FALSE);
    EXPECT_EQ(master.xml(), before);
}

// The index must select exactly what the XPath of the built path selects.
void expectIndexAgreesWithXPath(const XmlDocument& master, const XmlDocument& language) {
    const ElementPathIndex index(language);
    const auto entries = SelectElementsWithAttribute(master.node(), "code", "en");
    ASSERT_FALSE(entries.empty());
    for (const XmlNode& entry : entries) {
        std::string path;
        ASSERT_EQ(BuildNodePath(entry, &path), S_OK);
        XmlNode byXPath;
        language.selectSingleNode(path, &byXPath);
        XmlNode byIndex;
        const auto result = index.find(entry, &byIndex);
        if (result == ElementPathIndex::Result::NotIndexable)
            continue; // the merge asks the XPath itself
        EXPECT_EQ(byIndex, byXPath) << path;
        EXPECT_EQ(result == ElementPathIndex::Result::Found, !byXPath.isNull()) << path;
    }
}

TEST(ElementPathIndex, AgreesWithXPathOnHandMadeFiles) {
    const XmlDocument master = parse(R"(<localization>
        <general><languages><language code="en" lcid="1033">English</language></languages></general>
        <L><Item parId="p" id="1"><locale code="en">a</locale></Item>
           <Item id="1"><locale code="en">b</locale></Item>
           <Item><locale code="en">no id</locale></Item>
           <Item id="dup"><locale code="en">c</locale></Item>
           <Item id="dup"><locale code="en">c again</locale></Item>
           <Item id="only-en"><locale code="en">d</locale></Item>
           <Item name="n" id="2"><locale code="en">e</locale><locale code="en">f</locale></Item>
           <Item id="x'y"><locale code="en">apostrophe</locale></Item>
           <Deep id="1"><Deeper name="a"><locale code="en">g</locale></Deeper></Deep>
           <Deep id="1"><Deeper name="b"><locale code="en">h</locale></Deeper></Deep>
           <p:Item xmlns:p="urn:p" id="ns"><locale code="en">ns</locale></p:Item>
        </L></localization>)");
    const XmlDocument language = parse(R"(<localization>
        <general><languages><language lcid="1031" code="de">Deutsch</language></languages></general>
        <L><Item id="1"><locale code="de">b</locale></Item>
           <Item parId="p" id="1" position="9"><locale code="de">a</locale></Item>
           <Item id="2" name="n"><locale code="de">e</locale></Item>
           <Item><locale code="de">first of all</locale></Item>
           <Item id="dup"><locale code="de">c</locale></Item>
           <Item id="only-de"><locale code="de">z</locale></Item>
           <Item id="x'y"><locale code="de">apostrophe</locale></Item>
           <Deep id="1"><Deeper name="x"/></Deep>
           <Deep id="1"><Deeper name="b"><locale code="de">h</locale></Deeper></Deep>
           <Item xmlns="urn:other" id="1"><locale code="de">other namespace</locale></Item>
        </L></localization>)");
    expectIndexAgreesWithXPath(master, language);
}

// Random files over a small alphabet of names and values, so that paths collide often.
std::string randomFile(std::mt19937& random, const char* code, int items) {
    const char* names[] = {"Item", "Menu", "Control"};
    const char* values[] = {"a", "b", "c", ""};
    const char* attributes[] = {"id", "name", "parId", "resId"};
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string text = "<localization><general><languages><language lcid=\"1\" code=\"";
    text += code;
    text += "\">L</language></languages></general>";
    for (int i = 0; i < items; ++i) {
        const int depth = 1 + pick(3);
        std::string closing;
        for (int level = 0; level < depth; ++level) {
            const std::string name = names[pick(3)];
            text += "<" + name;
            for (const char* attribute : attributes) {
                if (pick(3) == 0)
                    text += std::string(" ") + attribute + "=\"" + values[pick(4)] + "\"";
            }
            text += ">";
            closing = "</" + name + ">" + closing;
        }
        for (int n = pick(3); n > 0; --n)
            text += std::string("<locale code=\"") + code + "\">t</locale>";
        text += closing;
    }
    return text + "</localization>";
}

TEST(ElementPathIndex, AgreesWithXPathOnGeneratedFiles) {
    std::mt19937 random(20261215);
    for (int round = 0; round < 40; ++round) {
        const XmlDocument master = parse(randomFile(random, "en", 30));
        const XmlDocument language = parse(randomFile(random, "de", 30));
        expectIndexAgreesWithXPath(master, language);
    }
}

TEST(SelectElementsWithAttribute, SelectsWhatTheXPathSelects) {
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        const XmlDocument document = parse(randomFile(random, round % 2 ? "en" : "de", 40));
        XmlNodeList expected;
        ASSERT_EQ(document.selectNodes("//*[@code='en']", &expected), S_OK);
        const auto selected = SelectElementsWithAttribute(document.node(), "code", "en");
        ASSERT_EQ(selected.size(), expected.length());
        for (std::size_t i = 0; i < selected.size(); ++i)
            EXPECT_EQ(selected[i], expected.item(i));
    }
}

// The merge written plainly with XPath: each file selects the English entries of the master as
// it stands, and each entry gets a copy of the first node its path selects.
void mergeWithXPath(XmlDocument& master, const XmlDocument& language) {
    XmlNodeList entries;
    master.selectNodes("//*[@code='en']", &entries);
    for (std::size_t i = 0; i < entries.length(); ++i) {
        const XmlNode entry = entries.item(i);
        std::string path;
        BuildNodePath(entry, &path);
        XmlNode match;
        language.selectSingleNode(path, &match);
        if (match.isNull())
            continue;
        entry.parentNode().appendChild(match);
    }
}

TEST(LanguageMerger, NestedAndRepeatedMatchesAreCopiesOfTheLanguageFile) {
    // Entries whose matches nest in each other, or share one match.
    const std::string masterText = R"(<localization><A>
        <B><C code="en">c</C></B><B code="en">b</B>
        <D code="en"><E code="en">e</E></D><D code="en"/></A></localization>)";
    const std::string language = R"(<localization><A>
        <B code="de">B1<C code="de">C1</C></B>
        <D code="de"><E code="de">E1</E></D></A></localization>)";
    XmlDocument plain = parse(masterText);
    mergeWithXPath(plain, parse(language));
    EXPECT_EQ(SelectElementsWithAttribute(plain.node(), "code", "de").size(), 8u);

    // Read from a file, the language file shares the master's names; parsed apart, it does not.
    test::TemporaryDirectory directory;
    XmlDocument fromFile = parse(masterText);
    LanguageMerger(fromFile).mergeFiles({directory.write("de.xml", language)});
    EXPECT_EQ(fromFile.xml(), plain.xml());
    XmlDocument fromText = parse(masterText);
    LanguageMerger(fromText).mergeDocument(parse(language));
    EXPECT_EQ(fromText.xml(), plain.xml());
}

TEST(LanguageMerger, GivesWhatThePlainXPathMergeGives) {
    std::mt19937 random(99);
    test::TemporaryDirectory directory;
    for (int round = 0; round < 30; ++round) {
        const std::string masterText = randomFile(random, "en", 25);
        // Some language files carry English entries too, which later files must see.
        std::vector<std::string> languages;
        std::vector<std::string> paths;
        for (const char* code : {"de", round % 3 == 0 ? "en" : "fr", "it"}) {
            languages.push_back(randomFile(random, code, 25));
            paths.push_back(
                directory.write(std::to_string(round) + code + ".xml", languages.back()));
        }

        XmlDocument fast = parse(masterText);
        LanguageMerger(fast).mergeFiles(paths);
        XmlDocument plain = parse(masterText);
        for (const std::string& text : languages)
            mergeWithXPath(plain, parse(text));
        ASSERT_EQ(fast.xml(), plain.xml()) << "round " << round;
    }
}

} // namespace
} // namespace calden
