/*
 * Checks the merge of translated XML files into a master document, first against expected texts
 * and then against a slow reference. The merge appends copies of a language file's entries beside
 * the English entries of the master. mergeWithXPath does the same work with plain XPath queries,
 * and randomFile supplies input with colliding paths and nested matches, so that the results of
 * LanguageMerger can be compared with the reference as serialised text. The order of the files
 * matters, because a later file sees what an earlier one added. Language files go through a
 * temporary directory, since the merge takes paths and not text.
 */
#include "localization/TranslationMerge.h"

#include <random>
#include <utility>

#include <gtest/gtest.h>

#include "TranslationFixtures.h"
#include "support/TemporaryDirectory.h"
#include "xml/ElementSelection.h"
#include "xml/XmlHelpers.h"

namespace calden {
namespace {

XmlDocument parse(const std::string& text) {
    std::optional<XmlDocument> document = LoadDomDocumentFromXml(text);
    // The exception ends the calling test as failed. An ASSERT macro is no choice here, since it
    // returns without a value and so needs a void function.
    if (!document)
        throw std::runtime_error("fixture does not parse");
    return std::move(*document);
}

std::string pathOf(const XmlDocument& document, const std::string& xpath) {
    XmlNode node;
    // EXPECT rather than ASSERT, because the function returns a value. If the query selects
    // nothing, node stays null and BuildNodePath answers E_INVALIDARG, so the next check fails as
    // well.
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
    // The classname of ActiveX and the resId of Control stay out of the path, so elements that
    // differ in those alone share one path. The code of the locale stays out too, which is what
    // lets the path of an English entry find the entry of another language.
    EXPECT_EQ(pathOf(document, "//Control/Text/locale"),
              "/localization/ActiveXList/ActiveX/Control[@name='IDOK']/Text/locale");
    // Always id, then name, then parId, whatever the order in the file.
    EXPECT_EQ(pathOf(document, "//Item"),
              "/localization/ActiveXList/Item[@id='i'][@name='n'][@parId='p']");
    EXPECT_EQ(pathOf(document, "/localization"), "/localization");

    std::string path;
    // A null node and a null output pointer are both turned down with an error code, not a crash.
    EXPECT_EQ(BuildNodePath(XmlNode(), &path), E_INVALIDARG);
    EXPECT_EQ(BuildNodePath(document.documentElement(), nullptr), E_INVALIDARG);
}

// GoogleTest builds a new fixture object for each test, so every test has its own directory and
// the name de.xml can be used again without a clash.
class MergeLanguageFileTest : public testing::Test {
protected:
    std::string text(const XmlDocument& document, const std::string& xpath) {
        std::string result;
        // Checking the result code keeps a node that is missing apart from a node whose text is
        // empty; the returned string alone need not tell them apart.
        EXPECT_EQ(SelectNodeText(document.node(), xpath, &result), S_OK) << xpath;
        return result;
    }
    test::TemporaryDirectory directory;
};

TEST_F(MergeLanguageFileTest, AppendsTheFirstMatchOfEachItemAndTheLanguage) {
    XmlDocument master = parse(test::kMasterFile);
    ASSERT_EQ(MergeLanguageFile(directory.write("de.xml", test::kGermanFile), master), S_OK);

    // The German file lists IDCANCEL before IDOK. A match by position would swap the two texts;
    // the name in the path, Control[@name='IDOK'], prevents it.
    EXPECT_EQ(text(master, "//Control[@name='IDOK']/Text/locale[@code='de']"), "OK DE");
    EXPECT_EQ(text(master, "//Control[@name='IDCANCEL']/Text/locale[@code='de']"), "Abbrechen");
    // Messages differ only in resId, which does not identify: both get the first one's text.
    EXPECT_EQ(text(master, "//Message[@resId='102']/locale[@code='de']"), "Projekte");
    // Both English entries have the path /localization/UserMessages/Message/locale, and the German
    // file lists message 105 first, so its text is what the path selects for either of them.
    EXPECT_EQ(text(master, "//Message[@resId='105']/locale[@code='de']"), "Projekte");
    // The language list grows by the file's language; the item without German stays English.
    XmlNodeList languages;
    master.selectNodes("//languages/language", &languages);
    ASSERT_EQ(languages.length(), 2u);
    // A language element carries a code itself, so it is merged like any other entry. The copy is
    // appended to the end of its parent, behind English, which puts it at index 1.
    EXPECT_EQ(languages.item(1).attribute("lcid"), "1031");
    EXPECT_FALSE(HasNode(master.node(), "//AboutFile/locale[@code='de']"));
}

TEST_F(MergeLanguageFileTest, EachFileSelectsTheEnglishEntriesOfTheMasterAsItStands) {
    XmlDocument master = parse(test::kMasterFile);
    // A file whose entries say en adds English entries; the next file sees them too, so its
    // title is added once for each.
    std::string englishCopy = test::kGermanFile;
    // Search and replacement are both nine characters long, and the replacement does not contain
    // the search text, so the loop moves through the string and ends when no German code is left.
    for (std::size_t at; (at = englishCopy.find("code=\"de\"")) != std::string::npos;)
        englishCopy.replace(at, 9, "code=\"en\"");
    MergeLanguageFile(directory.write("a.xml", englishCopy), master);
    MergeLanguageFile(directory.write("b.xml", test::kFrenchFile), master);
    XmlNodeList french;
    master.selectNodes("//Title/locale[@code='fr']", &french);
    // The master starts with one English title, and a.xml adds a second one marked en. Both have
    // the same path, so b.xml appends its title once for each: 1 + 1 = 2. Selecting the English
    // entries once for the whole run would give 1.
    EXPECT_EQ(french.length(), 2u);
}

TEST_F(MergeLanguageFileTest, ApostropheInAnIdentifyingValueLeavesTheItemUnmerged) {
    XmlDocument master = parse(R"(<localization><A name="it's"><locale code="en">x</locale></A>
                 <B name="plain"><locale code="en">y</locale></B></localization>)");
    const std::string language =
        R"(<localization><A name="it's"><locale code="de">X</locale></A>
           <B name="plain"><locale code="de">Y</locale></B></localization>)";
    ASSERT_EQ(MergeLanguageFile(directory.write("de.xml", language), master), S_OK);
    // The path puts values in single quotes, and XPath 1.0 has no escape inside a literal:
    // [@name='it's'] ends after it and is no valid expression. The entry is passed over, while the
    // merge goes on to B and still reports S_OK.
    EXPECT_FALSE(HasNode(master.node(), "//A/locale[@code='de']"));
    EXPECT_TRUE(HasNode(master.node(), "//B/locale[@code='de']"));
}

TEST_F(MergeLanguageFileTest, FileThatDoesNotParseChangesNothing) {
    XmlDocument master = parse(test::kMasterFile);
    const std::string before = master.xml();
    // Both a file that is not XML and a file that does not exist give S_FALSE, which is a success
    // code in COM terms, so a caller that tests for failure with FAILED would not notice the
    // skipped file.
    EXPECT_EQ(MergeLanguageFile(directory.write("notes.txt", "just text"), master), S_FALSE);
    EXPECT_EQ(MergeLanguageFile(directory.file("missing.xml"), master), S_FALSE);
    EXPECT_EQ(master.xml(), before);
}

// Random files over a small alphabet of names and values, so that paths collide often. Some
// items carry a code themselves, so that matches nest; entries hold comments, CDATA sections
// and processing instructions now and then.
std::string randomFile(std::mt19937& random, const char* code, int items) {
    const char* names[] = {"Item", "Menu", "Control"};
    const char* values[] = {"a", "b", "c", ""};
    const char* attributes[] = {"id", "name", "parId", "resId"};
    const char* extras[] = {"<!--c-->", "<![CDATA[<x>]]>", "<?p d?>", "&amp;"};
    // The generator is reduced by a plain remainder because the standard fixes the sequence of
    // mt19937 but not the results of its distribution classes. One seed thus gives the same files
    // with any standard library.
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const auto entry = [&](const char* text) {
        std::string made = std::string("<locale code=\"") + code + "\">" + text;
        // One entry in four gets an extra piece, so that copies must keep comments, CDATA
        // sections, processing instructions and escaped characters, not just plain text.
        if (pick(4) == 0)
            made += extras[pick(4)];
        return made + "</locale>";
    };
    std::string text = "<localization><general><languages><language lcid=\"1\" code=\"";
    text += code;
    text += "\">L</language></languages></general>";
    for (int i = 0; i < items; ++i) {
        // Items are one to three elements deep. The end tags are collected in front of each other,
        // so Item around Menu gives </Menu></Item> and the text stays well formed.
        const int depth = 1 + pick(3);
        std::string closing;
        for (int level = 0; level < depth; ++level) {
            const std::string name = names[pick(3)];
            text += "<" + name;
            for (const char* attribute : attributes) {
                if (pick(3) == 0)
                    text += std::string(" ") + attribute + "=\"" + values[pick(4)] + "\"";
            }
            // About one element in six carries the code itself. It is then an entry that can hold
            // further entries, which gives the nested matches.
            if (pick(6) == 0)
                text += std::string(" code=\"") + code + "\"";
            text += ">";
            if (pick(4) == 0)
                text += entry("o");
            closing = "</" + name + ">" + closing;
        }
        // The innermost element gets zero to two entries. Two entries under one parent have the
        // same path and so share one match.
        for (int n = pick(3); n > 0; --n)
            text += entry("t");
        text += closing;
    }
    return text + "</localization>";
}

TEST(SelectElementsWithAttribute, SelectsWhatTheXPathSelects) {
    std::mt19937 random(7);
    // Even rounds build a German file, in which nothing has the code en, so the empty selection is
    // covered as well as the full one.
    for (int round = 0; round < 20; ++round) {
        const XmlDocument document = parse(randomFile(random, round % 2 ? "en" : "de", 40));
        XmlNodeList expected;
        ASSERT_EQ(document.selectNodes("//*[@code='en']", &expected), S_OK);
        const auto selected = SelectElementsWithAttribute(document.node(), "code", "en");
        // The sizes must agree before the loop indexes both lists. The comparison by index then
        // makes the order count, not just the set of elements.
        ASSERT_EQ(selected.size(), expected.length());
        for (std::size_t i = 0; i < selected.size(); ++i)
            EXPECT_EQ(selected[i], expected.item(i));
    }
}

// The merge written plainly with XPath: each file selects the English entries of the master as
// it stands, and each entry gets a copy of the first node its path selects.
void mergeWithXPath(XmlDocument& master, const XmlDocument& language) {
    XmlNodeList entries;
    // The entries are selected before anything is appended, so an entry that this file adds with
    // the code en is not visited in the same pass.
    master.selectNodes("//*[@code='en']", &entries);
    for (std::size_t i = 0; i < entries.length(); ++i) {
        const XmlNode entry = entries.item(i);
        std::string path;
        BuildNodePath(entry, &path);
        XmlNode match;
        // The result code is ignored on purpose of the null check below: a path that is no valid
        // XPath, such as one with an apostrophe in a value, leaves the fresh match null and the
        // entry is skipped.
        language.selectSingleNode(path, &match);
        if (match.isNull())
            continue;
        // The copy becomes the last child of the entry's parent, so entries that share a parent
        // get their copies in the order of the entries.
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
    // The five English entries bring in C (1 element), B with its C (2), D with its E (2), E alone
    // (1) and D with its E again (2), which makes 8 elements marked de.
    EXPECT_EQ(SelectElementsWithAttribute(plain.node(), "code", "de").size(), 8u);

    test::TemporaryDirectory directory;
    XmlDocument merged = parse(masterText);
    LanguageMerger(merged).mergeFiles({directory.write("de.xml", language)});
    EXPECT_EQ(merged.xml(), plain.xml());
}

// Files the stream could read differently from a document: each is merged both ways.
TEST(LanguageMerger, GivesWhatThePlainXPathMergeGivesOnHandMadeFiles) {
    struct Case {
        const char* name;
        std::string master;
        std::string language;
    };
    // An Item without identifying attributes has the path /localization/L/Item/locale, which fits
    // any Item there. It therefore gets the text b of the first German Item, not that of the
    // German Item that has no attributes either.
    const std::string master = R"(<localization>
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
           <p:Item xmlns:p="urn:p" id="ns"><locale code="en">prefixed</locale></p:Item>
           <Item xmlns="urn:default" id="3"><locale code="en">default namespace</locale></Item>
           <xml:Item id="x"><locale code="en">xml prefix</locale></xml:Item>
           <u:Item id="u"><locale code="en">undeclared prefix</locale></u:Item>
           <text id="t"><node><locale code="en">names of node tests</locale></node></text>
           <Item id="4"><locale code="en">content</locale></Item>
        </L></localization>)";
    // The first Deep with id 1 does not hold the Deeper named b, but the second one does. A reader
    // must therefore go on to later elements with the same path instead of settling on the first
    // Deep it meets.
    const std::string language = R"(<localization>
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
           <p:Item xmlns:p="urn:p" id="ns"><locale code="de">prefixed</locale></p:Item>
           <xml:Item id="x"><locale code="de" xml:lang="de">xml prefix</locale></xml:Item>
           <u:Item id="u"><locale code="de">undeclared prefix</locale></u:Item>
           <text id="t"><node><locale code="de">Namen</locale></node></text>
           <Item id="4" xmlns:q="urn:q"><locale code="de" q:state="new"><!-- note -->a<?pi x?><![CDATA[<b>]]><![CDATA[c]]>d<q:b xmlns:r="urn:r" r:x="1"><b xmlns="urn:d">e</b></q:b></locale></Item>
        </L></localization>)";
    const std::string nestedMaster = R"(<localization><A>
        <B><C code="en">c</C></B><B code="en">b</B>
        <D code="en"><E code="en">e</E></D><D code="en"/></A></localization>)";
    // A streaming parser may report attribute defaults from a DTD. Taken at face value, they would
    // give the Item without an id the id dup, and the two ways of merging would pick different
    // nodes.
    const Case cases[] = {
        {"items told apart by id, name and parId, namespaces and prefixes", master, language},
        {"matches nested in namespaced matches", nestedMaster, R"(<localization xmlns:n="urn:n"><A>
            <B code="de" n:a="1">B1<C code="de"><n:x/>C1</C></B>
            <D code="de"><E code="de" xmlns="urn:e">E1</E></D></A></localization>)"},
        {"a DTD with attribute defaults, which the tree does not hold", master,
         R"(<!DOCTYPE localization [<!ATTLIST Item id CDATA "dup"> <!ATTLIST locale code CDATA "de">]>)" +
             language},
        {"defaults that would match", nestedMaster,
         R"(<!DOCTYPE localization [<!ATTLIST C id CDATA "1">]><localization><A>
            <B><C id="1" code="de">C1</C></B></A></localization>)"},
    };
    test::TemporaryDirectory directory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmlDocument plain = parse(c.master);
        mergeWithXPath(plain, parse(c.language));
        XmlDocument merged = parse(c.master);
        ASSERT_EQ(LanguageMerger(merged).mergeFile(directory.write("de.xml", c.language)), S_OK);
        EXPECT_EQ(merged.xml(), plain.xml());
        // Two merges that both did nothing would also agree, so the result must differ from the
        // untouched master too.
        EXPECT_NE(merged.xml(), parse(c.master).xml()) << "nothing merged";
    }
}

// A language file's own entities are expanded into the master, which then holds the whole
// text and serialises to text that parses again.
TEST(LanguageMerger, ExpandsTheEntitiesOfALanguageFile) {
    const std::string masterText = R"(<localization>
        <Item id="1"><locale code="en">Device configuration</locale></Item>
        <Item id="2"><locale code="en">Inner</locale></Item>
        <Item id="3"><locale code="en">Markup</locale></Item></localization>)";
    // The id of the first item is itself an entity and must be expanded before the paths are
    // compared. The entity bold refers to dev, so expansion has to work through more than one
    // level.
    const std::string language = R"(<!DOCTYPE localization [
        <!ENTITY dev "Ger&#228;te">
        <!ENTITY one "1">
        <!ENTITY hidden "<locale code='de'>hidden</locale>">
        <!ENTITY bold "<b>&dev;</b>">
        ]><localization>
        <Item id="&one;"><locale code="de">&dev;konfiguration</locale></Item>
        <Item id="2">&hidden;<locale code="de">visible</locale></Item>
        <Item id="3"><locale code="de">a&bold;b</locale></Item></localization>)";
    test::TemporaryDirectory directory;
    XmlDocument master = parse(masterText);
    ASSERT_EQ(MergeLanguageFile(directory.write("de.xml", language), master), S_OK);

    // The root element alone is serialised here, so the text has no DTD from which an entity could
    // be resolved. It parses again only if the merge put in the expanded text.
    const std::optional<XmlDocument> again = LoadDomDocumentFromXml(master.documentElement().xml());
    ASSERT_TRUE(again.has_value()) << master.documentElement().xml();
    for (const XmlDocument* document : {&std::as_const(master), &*again}) {
        std::string text;
        EXPECT_EQ(SelectNodeText(document->node(), "//Item[@id='1']/locale[@code='de']", &text),
                  S_OK);
        EXPECT_EQ(text, "Gerätekonfiguration");
        // An element inside an entity's text is not an entry of the file.
        SelectNodeText(document->node(), "//Item[@id='2']/locale[@code='de']", &text);
        EXPECT_EQ(text, "visible");
    }
    EXPECT_NE(again->documentElement().xml().find("<locale code=\"de\">a<b>Geräte</b>b</locale>"),
              std::string::npos);
}

// What cannot be read faithfully, or expands too far, is skipped whole.
TEST(LanguageMerger, SkipsFilesThatCannotBeReadWhole) {
    // The reference to ext has no declaration of its own; the cases below put different DTDs in
    // front of it. With an external DTD named, an undeclared entity is not a well-formedness
    // error, so the parser alone need not reject the file.
    const std::string body =
        R"(<localization><Item id="1"><locale code="de">Ger&ext;</locale></Item></localization>)";
    std::string laughs = "<!DOCTYPE localization [<!ENTITY a0 \"" + std::string(1000, 'x') + "\">";
    for (int i = 1; i < 8; ++i) {
        // Each level repeats the one below it ten times, so a7 stands for 10,000,000 copies of
        // 1,000 characters, or 10,000,000,000 in all, from a file of under 2,000 characters.
        laughs += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int n = 0; n < 10; ++n)
            laughs += "&a" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs +=
        R"(]><localization><Item id="1"><locale code="de">&a7;</locale></Item></localization>)";
    // Within the parser's own limits, but past the loader's budget: an allowance of 1 MiB
    // and ten times the file.
    const std::string longEntity = "<!DOCTYPE localization [<!ENTITY long \"" +
                                   std::string(200000, 'x') + "\">]><localization><Item id=\"1\">";
    std::string references;
    // Twenty references make 4,000,000 characters. The budget for this file is 1,048,576 plus ten
    // times its size of a little over 200,000, or about 3,050,000.
    for (int i = 0; i < 20; ++i)
        references += "&long;";
    struct Case {
        const char* name;
        std::string language;
    };
    const Case cases[] = {
        {"an external entity (its file is never read)",
         R"(<!DOCTYPE localization [<!ENTITY ext SYSTEM "ext.txt">]>)" + body},
        {"an undeclared entity beside an external DTD",
         R"(<!DOCTYPE localization SYSTEM "local.dtd">)" + body},
        {"an undeclared entity in an identifying value",
         R"(<!DOCTYPE localization SYSTEM "local.dtd"><localization><Item id="&ext;"><locale code="de">x</locale></Item></localization>)"},
        {"entities expanding past the budget", laughs},
        {"a long entity referenced often",
         longEntity + R"(<locale code="de">)" + references + "</locale></Item></localization>"},
        {"the same in an attribute", longEntity + R"(<locale code="de" note=")" + references +
                                         R"(">x</locale></Item></localization>)"},
        {"a file cut short after its matches",
         R"(<localization><Item id="1"><locale code="de">Text</locale></Item>)"},
    };
    test::TemporaryDirectory directory;
    // The entity text and the DTD do exist beside the language file, so a loader that followed the
    // references would find them and the expected S_FALSE would not come about.
    directory.write("ext.txt", "text from elsewhere");
    directory.write("local.dtd", "<!ENTITY ext \"text from elsewhere\">");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmlDocument master = parse(
            R"(<localization><Item id="1"><locale code="en">Device</locale></Item></localization>)");
        const std::string before = master.xml();
        // In the last case the matching entry is complete before the file breaks off. The
        // unchanged master shows that nothing is appended until the whole file has been read.
        EXPECT_EQ(MergeLanguageFile(directory.write("de.xml", c.language), master), S_FALSE);
        EXPECT_EQ(master.xml(), before);
    }
    // Within the budget the same entity is expanded.
    XmlDocument master = parse(
        R"(<localization><Item id="1"><locale code="en">Device</locale></Item></localization>)");
    EXPECT_EQ(
        MergeLanguageFile(
            directory.write("de.xml",
                            longEntity +
                                R"(<locale code="de">&long;&long;</locale></Item></localization>)"),
            master),
        S_OK);
    std::string text;
    SelectNodeText(master.node(), "//locale[@code='de']", &text);
    // Two references of 200,000 characters each arrive complete, well below the budget.
    EXPECT_EQ(text.size(), 400000u);
}

TEST(LanguageMerger, GivesWhatThePlainXPathMergeGives) {
    std::mt19937 random(99);
    test::TemporaryDirectory directory;
    for (int round = 0; round < 30; ++round) {
        const std::string masterText = randomFile(random, "en", 25);
        // Some language files carry English entries too, which later files must see.
        std::vector<std::string> languages;
        std::vector<std::string> paths;
        // In every third round the middle file is English, so the Italian file that follows must
        // also serve the entries it added.
        for (const char* code : {"de", round % 3 == 0 ? "en" : "fr", "it"}) {
            languages.push_back(randomFile(random, code, 25));
            paths.push_back(
                directory.write(std::to_string(round) + code + ".xml", languages.back()));
        }

        XmlDocument fast = parse(masterText);
        LanguageMerger(fast).mergeFiles(paths);
        XmlDocument plain = parse(masterText);
        // The reference merges one file at a time in the order of paths, while the other side gets
        // the whole list in one call. Any state that LanguageMerger keeps between files must
        // therefore follow the changes to the master.
        for (const std::string& text : languages)
            mergeWithXPath(plain, parse(text));
        ASSERT_EQ(fast.xml(), plain.xml()) << "round " << round;
    }
}

} // namespace
} // namespace calden
