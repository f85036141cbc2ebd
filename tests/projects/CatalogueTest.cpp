/*
 * Checks how LoadCatalogue turns the settings and projects.xml into a Catalogue, and how
 * MultilingualText and MultilingualNames choose a text by language. Most tests run configure() and
 * writeCatalogue() on a test::CatalogueFiles, some then change a setting or the file, and the
 * loaded result is compared with written expectations. configure() has to come before such a
 * change, because it creates the keys and writes the values that the change replaces or removes.
 * Where the reading must agree with XPath, the expected value is computed by an XPath query;
 * readByXPath and readByCatalogue print both readings in one line format for this.
 */
#include "projects/Catalogue.h"

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "CatalogueFixture.h"
#include "projects/MultilingualNames.h"
#include "xml/XmlHelpers.h"

namespace calden {
namespace {

// Classes in the file in the order 2, 1; projects without class before and after them.
const std::string kCatalogue = R"(<?xml version="1.0" encoding="UTF-8"?>
<ProjectList>
  <Project name="Bench" path="bench.pfr" deviceTag="LAB-1" offlineDlg="Off" onlineDlg="On">
    <Description><locale lcid="1033">Laboratory bench</locale></Description>
  </Project>
  <ProjectClass id="2">
    <Name><locale lcid="1033">Temperature</locale></Name>
    <Project name="TT-1" path="tt1.pfr" deviceTag="TT-1"/>
    <Project name="TT-2" path="sub/tt2.pfr" deviceTag="TT-2"/>
  </ProjectClass>
  <ProjectClass id="1">
    <Name><locale lcid="1033">Pressure</locale></Name>
    <Description><locale lcid="1033">Pressure transmitters</locale></Description>
    <Project path="pt1.pfr" deviceTag="PT-1">
      <Name><locale lcid="1033">Feed pump</locale></Name>
      <Name><locale lcid="1033">Second name</locale></Name>
    </Project>
  </ProjectClass>
  <ProjectClass id="pressure"><Project name="Unnumbered"/></ProjectClass>
  <ProjectClass><Project name="No id"/></ProjectClass>
  <Project name="Spare"/>
</ProjectList>
)";

// The order of the file tells several wrong results apart: classes sorted by id would start with
// 1, and projects in plain file order would start with "Bench", which is expected sixth.
TEST(CatalogueTest, ReadsClassesAndProjectsInCatalogueOrder) {
    test::CatalogueFiles files;
    files.configure(2);
    files.writeCatalogue(kCatalogue);
    const Catalogue catalogue = files.load();
    const std::string base = files.directory();

    EXPECT_EQ(catalogue.projectPath, base);
    EXPECT_EQ(catalogue.currentProject, 2);

    // Both classes without a usable id stay in the list as separate entries, so the id 0 may occur
    // more than once.
    std::vector<std::int32_t> classIds;
    for (const ProjectClassEntry& entry : catalogue.classes)
        classIds.push_back(entry.id);
    EXPECT_EQ(classIds, (std::vector<std::int32_t>{2, 1, 0, 0})) << "a bad or missing id is 0";
    // The index is the position in the file, not the id; that position 1 holds the class with id 1
    // is a coincidence of this catalogue.
    EXPECT_EQ(MultilingualText(catalogue.classes[1].descriptionNode, 1033),
              "Pressure transmitters");
    // An element that is absent gives a null node: class 2 has no Description, and the class
    // without an id has no Name.
    EXPECT_TRUE(catalogue.classes[0].descriptionNode.isNull());
    EXPECT_TRUE(catalogue.classes[3].nameNode.isNull());

    // Class by class in document order, then the projects without class.
    struct Expected {
        const char* name;
        std::string path;
        const char* deviceTag;
        // -1 stands for a project outside any class, 0 for one inside a class whose id is missing
        // or not a number. "Spare" and "No id" differ in nothing else but their names.
        std::int32_t classId;
    };
    // The third row has an empty name although its project has Name elements: name holds the
    // attribute only, and the element is reached through nameNode.
    const std::vector<Expected> expected = {
        {"TT-1", base + "tt1.pfr", "TT-1", 2},
        {"TT-2", base + "sub/tt2.pfr", "TT-2", 2},
        {"", base + "pt1.pfr", "PT-1", 1},
        {"Unnumbered", base, "", 0},
        {"No id", base, "", 0},
        {"Bench", base + "bench.pfr", "LAB-1", -1},
        {"Spare", base, "", -1},
    };
    // Stops the test on a mismatch, since the loop uses the same index for expected and a longer
    // catalogue would run past its end.
    ASSERT_EQ(catalogue.ProjectCount(), static_cast<std::int32_t>(expected.size()));
    for (std::int32_t i = 0; i < catalogue.ProjectCount(); ++i) {
        SCOPED_TRACE(i);
        const ProjectEntry& project = catalogue.ProjectAt(i);
        EXPECT_EQ(project.name, expected[i].name);
        EXPECT_EQ(project.path, expected[i].path) << "an empty @path still gives the directory";
        EXPECT_EQ(project.deviceTag, expected[i].deviceTag);
        EXPECT_EQ(project.classId, expected[i].classId);
    }
    // The classes hold 2 + 1 + 1 + 1 = 5 projects, which take the indexes 0 to 4, so "Bench" is 5
    // and "Spare" is 6.
    const ProjectEntry& bench = catalogue.ProjectAt(5);
    EXPECT_EQ(bench.offlineDlg, "Off");
    EXPECT_EQ(bench.onlineDlg, "On");
    EXPECT_TRUE(bench.nameNode.isNull());
    EXPECT_EQ(MultilingualText(bench.descriptionNode, 1033), "Laboratory bench");
    EXPECT_EQ(MultilingualText(catalogue.ProjectAt(2).nameNode, 1033), "Feed pump")
        << "the first Name element";
    EXPECT_TRUE(catalogue.ProjectAt(6).offlineDlg.empty());

    // With seven projects the last valid index is 6; an index just outside either end throws
    // instead of returning an entry.
    EXPECT_THROW(catalogue.ProjectAt(7), std::out_of_range);
    EXPECT_THROW(catalogue.ProjectAt(-1), std::out_of_range);
}

TEST(CatalogueTest, NodesKeepTheDocumentAliveAfterTheCatalogueIsCopied) {
    Catalogue copy;
    {
        // Lives only in this block, so the checks after it can rely on nothing but what the copied
        // catalogue holds itself.
        test::CatalogueFiles files;
        files.configure();
        files.writeCatalogue(kCatalogue);
        copy = files.load();
    } // the file and the loading catalogue are gone
    EXPECT_EQ(MultilingualText(copy.classes[0].nameNode, 1033), "Temperature");
    // The result points into the copy's own classes, so it is usable only as long as those entries
    // stay in place.
    EXPECT_EQ(copy.FindClass(1), &copy.classes[1]);
    // There is a class at position 3, so a null result here shows that the argument is taken as an
    // id and not as a position.
    EXPECT_EQ(copy.FindClass(3), nullptr);
}

// The three forms of the setting must lead to the same project path, while projectPath itself
// stays as written, with or without the final separator.
TEST(CatalogueTest, BaseDirectoryIsJoinedWithOneSeparator) {
    struct Case {
        const char* name;
        bool trailingSeparator;
        bool expandable;
    };
    for (const Case& c : {Case{"plain with /", true, false}, Case{"plain without /", false, false},
                          Case{"expandable", false, true}}) {
        SCOPED_TRACE(c.name);
        test::CatalogueFiles files;
        files.configure();
        files.writeCatalogue(R"(<ProjectList><Project name="A" path="a.pfr"/></ProjectList>)");
        std::string base = files.directory();
        // directory() ends with "/", so dropping the last character removes exactly the separator.
        if (!c.trailingSeparator)
            base.pop_back();
        // configure() has already made this key; it is taken again to replace the "ProjectPath"
        // value before the load.
        RegistryKey machine;
        files.settings.createKey(HKEY_LOCAL_MACHINE, kProductKey, &machine);
        if (c.expandable)
            machine.setExpandString(kProjectPathValue, base);
        else
            machine.setString(kProjectPathValue, base);

        const Catalogue catalogue = files.load();
        EXPECT_EQ(catalogue.projectPath, base) << "kept as the setting gives it";
        ASSERT_EQ(catalogue.ProjectCount(), 1);
        // The expected path has one "/" in every case: it is added to a base without one and not
        // doubled after a base that has it.
        EXPECT_EQ(catalogue.ProjectAt(0).path, files.directory() + "a.pfr");
    }
    // The separator is added even when nothing follows it, which is why a project without a path
    // gets the directory with its final "/".
    EXPECT_EQ(JoinCataloguePath("/d", ""), "/d/");
    EXPECT_EQ(JoinCataloguePath("/d/", "x"), "/d/x");
}

// Gives a writable key for changing one value in a single expression. configure() must have run
// before, as it creates the product key in both hives.
RegistryKey openForWriting(test::CatalogueFiles& files, Hive hive) {
    RegistryKey key;
    files.settings.openKey(hive, kProductKey, KeyAccess::Write, &key);
    return key;
}

// The settings fail separately for the most part. Without the user key the project is still
// listed, and with an unusable "ProjectPath" the current project is still 3. Only a missing
// machine key also leaves the current project at -1, although the user key still holds 3.
TEST(CatalogueTest, SettingsDecideWhatIsRead) {
    // What the catalogue holds after each change to a complete configuration: "ProjectPath"
    // naming a catalogue with one project, "CurrentProject" = 3.
    using Files = test::CatalogueFiles;
    struct Case {
        const char* name;
        // Runs after the configuration and the catalogue are written and before the load, so each
        // case differs from the complete one in a single point.
        std::function<void(Files&)> change;
        // False means that an empty projectPath is expected. A missing or unreadable file does not
        // clear the path, only a missing or unusable setting does.
        bool projectPathKept;
        std::int32_t currentProject;
        std::int32_t projects;
    };
    const Case cases[] = {
        {"complete", [](Files&) {}, true, 3, 1},
        {"no machine key",
         [](Files& f) { f.settings.deleteKeyTree(HKEY_LOCAL_MACHINE, kProductKey); }, false, -1, 0},
        // A first start: the catalogue is there, no project is current yet.
        {"no user key", [](Files& f) { f.settings.deleteKeyTree(HKEY_CURRENT_USER, kProductKey); },
         true, -1, 1},
        {"no ProjectPath",
         [](Files& f) { openForWriting(f, HKEY_LOCAL_MACHINE).deleteValue(kProjectPathValue); },
         false, 3, 0},
        {"empty ProjectPath",
         [](Files& f) { openForWriting(f, HKEY_LOCAL_MACHINE).setString(kProjectPathValue, ""); },
         false, 3, 0},
        {"ProjectPath of another type",
         [](Files& f) { openForWriting(f, HKEY_LOCAL_MACHINE).setDWord(kProjectPathValue, 7); },
         false, 3, 0},
        {"CurrentProject as a string",
         [](Files& f) {
             // The text is not converted to a number: a value of the wrong type counts as none,
             // which gives -1 and not 3.
             openForWriting(f, HKEY_CURRENT_USER).setString(kCurrentProjectValue, "3");
         },
         true, -1, 1},
        {"CurrentProject negative",
         [](Files& f) {
             // The stored 32 bits are taken as a signed number: 0xFFFFFFFE becomes -2, which stays
             // distinct from the -1 that means no current project.
             openForWriting(f, HKEY_CURRENT_USER).setDWord(kCurrentProjectValue, 0xFFFFFFFEu);
         },
         true, -2, 1},
        {"no catalogue file",
         [](Files& f) { std::filesystem::remove(f.root.file("catalogue/projects.xml")); }, true, 3,
         0},
        {"catalogue does not parse",
         [](Files& f) { f.writeCatalogue("<ProjectList><Project name=\"A\">"); }, true, 3, 0},
        {"other document element",
         [](Files& f) { f.writeCatalogue("<Projects><Project name=\"A\"/></Projects>"); }, true, 3,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New files for each case, so that one change cannot carry over into the next.
        Files files;
        files.configure(3);
        files.writeCatalogue(R"(<ProjectList><Project name="A" path="a.pfr"/></ProjectList>)");
        c.change(files);

        // Starts with four old entries. In the cases that expect 0 projects this also shows that a
        // load that reads no project still clears the list.
        Catalogue catalogue;
        catalogue.projects.resize(4); // replaced, not added to
        LoadCatalogue(files.settings, &catalogue);
        EXPECT_EQ(catalogue.projectPath, c.projectPathKept ? files.directory() : "");
        EXPECT_EQ(catalogue.currentProject, c.currentProject);
        EXPECT_EQ(catalogue.ProjectCount(), c.projects);
        // Holds in every case, because none of the documents contains a ProjectClass.
        EXPECT_TRUE(catalogue.classes.empty());
    }
}

// The limit counts the terminating null: 499 characters take 500 bytes and fit, 500 characters
// would take 501. A path that is too long is dropped as a whole and not cut short.
TEST(CatalogueTest, ProjectPathMustFitFiveHundredBytesWithItsTerminator) {
    for (const std::size_t length : {499u, 500u}) {
        SCOPED_TRACE(length);
        test::CatalogueFiles files;
        files.configure();
        // The leading "/" counts towards the length, hence one "p" less. No catalogue has to exist
        // there, since projectPath is kept without a file.
        const std::string path = "/" + std::string(length - 1, 'p');
        RegistryKey machine;
        files.settings.createKey(HKEY_LOCAL_MACHINE, kProductKey, &machine);
        machine.setString(kProjectPathValue, path);
        EXPECT_EQ(files.load().projectPath, length == 499 ? path : "");
    }
}

// The first locale of a language decides, even when it is empty: 1031 has an empty element before
// a filled one and gives nothing, while 1036 gives "Pompe" and not "Seconde".
TEST(CatalogueTest, MultilingualTextTakesTheFirstNonEmptyMatchOfTheLanguage) {
    const auto document = LoadDomDocumentFromXml(R"(<Name>
      <locale lcid="1033">Pump</locale>
      <locale lcid="1031"></locale>
      <locale lcid="1031">Ignored: the first match counts</locale>
      <locale lcid="1036">Pompe</locale>
      <locale lcid="1036">Seconde</locale>
      <locale lcid="2057"><b>Pump</b> house</locale>
      <other lcid="1049">Not a locale</other>
    </Name>)");
    ASSERT_TRUE(document);
    const XmlNode name = document->documentElement();
    struct Case {
        std::uint32_t lcid;
        std::optional<std::string> text;
    };
    // 2057 shows that the text of nested elements is joined with the text after them. 1049 occurs
    // only on an element that is not a locale, and 0 does not occur at all.
    for (const Case& c :
         {Case{1033, "Pump"}, Case{1031, std::nullopt}, Case{1036, "Pompe"},
          Case{2057, "Pump house"}, Case{1049, std::nullopt}, Case{0, std::nullopt}}) {
        SCOPED_TRACE(c.lcid);
        EXPECT_EQ(MultilingualText(name, c.lcid), c.text);
    }
    EXPECT_EQ(MultilingualText(XmlNode(), 1033), std::nullopt);
}

// What the catalogue's XPaths select, evaluated as XPaths: the reference the catalogue's own
// reading (which walks the elements) must match.
std::vector<std::string> readByXPath(const std::string& file) {
    // Kept in two lists because the loop below meets projects class by class, while
    // readByCatalogue prints all classes before the first project.
    std::vector<std::string> lines;    // the classes
    std::vector<std::string> projects; // then the projects
    XmlDocument document;
    if (!document.load(file))
        return lines;
    // An attribute that is missing or cannot be read becomes an empty string, which is also what
    // the catalogue's fields hold then.
    const auto text = [](const XmlNode& context, const char* xpath) {
        std::string value;
        return Succeeded(ReadNodeString(&value, context, xpath)) ? value : std::string();
    };
    // Takes the first match. "none" keeps an absent element apart from an empty one, as <Name/>
    // still has markup to print.
    const auto element = [](const XmlNode& context, const char* xpath) {
        XmlNode node;
        context.selectSingleNode(xpath, &node);
        return node.isNull() ? std::string("none") : node.xml();
    };
    const auto readProjects = [&](const XmlNode& context, const char* xpath, std::int32_t classId) {
        XmlNodeList nodes;
        context.selectNodes(xpath, &nodes);
        for (std::size_t i = 0; i < nodes.length(); ++i) {
            const XmlNode node = nodes.item(i);
            // The order of the fields and separators must stay the same as in readByCatalogue, or
            // equal readings would compare as different.
            projects.push_back("project " + std::to_string(classId) + " " + text(node, "@name") +
                               "|" + text(node, "@path") + "|" + text(node, "@deviceTag") + "|" +
                               text(node, "@offlineDlg") + "|" + text(node, "@onlineDlg") + "|" +
                               element(node, "Name") + "|" + element(node, "Description"));
        }
    };
    XmlNodeList classes;
    // Unprefixed names in an XPath match only elements in no namespace, and this path reaches only
    // classes directly below ProjectList.
    document.selectNodes("ProjectList/ProjectClass", &classes);
    for (std::size_t i = 0; i < classes.length(); ++i) {
        const XmlNode node = classes.item(i);
        std::int32_t id = 0;
        // Sets the id again after a failure, so that the result does not depend on what the failed
        // call left in it.
        if (Failed(ReadNodeLong(&id, node, "@id")))
            id = 0;
        lines.push_back("class " + std::to_string(id) + " " + element(node, "Name") + "|" +
                        element(node, "Description"));
        readProjects(node, "Project", id);
    }
    // Comes after the loop so that the projects without class stand last, with -1 as their class,
    // as in the catalogue.
    readProjects(document.node(), "ProjectList/Project", -1);
    lines.insert(lines.end(), projects.begin(), projects.end());
    return lines;
}

// Prints a loaded catalogue in the lines of readByXPath: the classes first, then the projects in
// the order of the list.
std::vector<std::string> readByCatalogue(const Catalogue& catalogue) {
    std::vector<std::string> lines;
    const auto element = [](const XmlNode& node) {
        return node.isNull() ? std::string("none") : node.xml();
    };
    for (const ProjectClassEntry& entry : catalogue.classes)
        lines.push_back("class " + std::to_string(entry.id) + " " + element(entry.nameNode) + "|" +
                        element(entry.descriptionNode));
    // The catalogue holds joined paths and the XPath side the bare attribute, so the base is cut
    // off the front. This leaves exactly the attribute only if projectPath ends with "/", as
    // configure() writes it; otherwise the added separator would remain.
    for (const ProjectEntry& p : catalogue.projects)
        lines.push_back("project " + std::to_string(p.classId) + " " + p.name + "|" +
                        p.path.substr(catalogue.projectPath.size()) + "|" + p.deviceTag + "|" +
                        p.offlineDlg + "|" + p.onlineDlg + "|" + element(p.nameNode) + "|" +
                        element(p.descriptionNode));
    return lines;
}

// No results are written down for these documents, for instance for the odd ids; whatever the
// XPath reading gives is what the catalogue must give.
TEST(CatalogueTest, ReadsExactlyWhatTheCatalogueXPathsSelect) {
    struct Case {
        const char* name;
        std::string xml;
    };
    // The documents aim at points where walking the elements could differ from XPath. In the
    // second, only the class with id 6 and its project "Right" with the path "b" may appear; the
    // prefixed elements and attributes next to them must not replace or add anything.
    const Case cases[] = {
        {"the catalogue of the other tests", kCatalogue},
        {"elements and attributes in a namespace are not the catalogue's",
         R"(<ProjectList xmlns:x="urn:x">
              <x:ProjectClass id="4"><Project name="Hidden"/></x:ProjectClass>
              <ProjectClass x:id="5" id="6">
                <x:Name><locale lcid="1033">Other</locale></x:Name>
                <Name><locale lcid="1033">Six</locale></Name>
                <Project x:name="Wrong" name="Right" x:path="a" path="b">
                  <x:Description>No</x:Description><Description>Yes</Description>
                </Project>
                <x:Project name="Not read"/>
              </ProjectClass>
              <x:Project name="Not read either"/>
            </ProjectList>)"},
        {"a default namespace hides everything",
         R"(<ProjectList xmlns="urn:d"><ProjectClass id="1"><Project name="A"/></ProjectClass>
            <Project name="B"/></ProjectList>)"},
        {"ids as numbers are read",
         R"(<ProjectList><ProjectClass id=" 7 "><Project name="a"/></ProjectClass>
              <ProjectClass id="+8"><Project name="b"/></ProjectClass>
              <ProjectClass id="0x10"><Project name="c"/></ProjectClass>
              <ProjectClass id="99999999999"><Project name="d"/></ProjectClass>
              <ProjectClass id="-5"><Project name="e"/></ProjectClass>
              <ProjectClass id="1.5"><Project name="f"/></ProjectClass>
              <ProjectClass id=""><Project name="g"/></ProjectClass>
            </ProjectList>)"},
        {"comments, instructions, entities and text between the elements",
         R"(<!DOCTYPE ProjectList [<!ENTITY tag "PT-&#49;">]>
            <?pi before?><!-- before --><ProjectList>text<!-- c --><?pi?>
              <ProjectClass id="3">more text<Name><!-- n -->  </Name>
                <Project name="A &amp; B&#x9;" path="&tag;.pfr" deviceTag="&tag;"/>
              </ProjectClass>
              <Project name="Spare\Unit"><Name/><Name>second</Name></Project>
            </ProjectList>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::CatalogueFiles files;
        files.configure();
        files.writeCatalogue(c.xml);
        EXPECT_EQ(readByCatalogue(files.load()), readByXPath(files.directory() + "projects.xml"));
    }
}

// MultilingualText and the names read in one visit (MultilingualNames), both against the XPath;
// with and without an "@lcid" that the XPath compares without its entity's text.
TEST(CatalogueTest, MultilingualTextFindsWhatTheLocaleXPathSelects) {
    // Near misses stand before the real match: a prefixed element, a prefixed attribute, no
    // attribute, a blank and a leading zero. The language is compared as text, so " 1033" and
    // "01033" are passed over and "Pump" is found. The prefix x is declared by the Name element
    // put around this text.
    const std::string locales = R"(
      <x:locale lcid="1033">Namespaced element</x:locale>
      <locale x:lcid="1033">Namespaced attribute</locale>
      <locale>No language</locale>
      <locale lcid=" 1033">Blank</locale>
      <locale lcid="01033">Leading zero</locale>
      <locale lcid="1033">Pump</locale>
      <locale lcid="-1">Minus one</locale>
      <locale lcid="3082">Bomba <!-- c --><![CDATA[&]]> agua</locale>
      <locale lcid="1036"/>
      <locale lcid="1036">Pompe</locale>
      <locale lcid="1040"><b>Pompa</b></locale>)";
    // In the second document a locale with a literal 1031 follows this one, so the text returned
    // shows which of the two was matched. The first document has no 1031 at all.
    const std::string withEntity = R"(<locale lcid="&de;">Pumpe</locale>)";
    for (const std::string& xml :
         {"<Name xmlns:x=\"urn:x\">" + locales + "</Name>",
          R"(<!DOCTYPE Name [<!ENTITY de "1031">]><Name xmlns:x="urn:x">)" + locales + withEntity +
              "<locale lcid=\"1031\">Druckpumpe</locale></Name>"}) {
        SCOPED_TRACE(xml);
        const auto document = LoadDomDocumentFromXml(xml);
        ASSERT_TRUE(document);
        const XmlNode name = document->documentElement();
        // Built once per document and then asked for every language, whereas MultilingualText is
        // given the node on each call.
        const MultilingualNames names(name);
        // readFrom tells whether the names belong to the given node, so it must refuse another
        // one, here the null node.
        EXPECT_TRUE(names.readFrom(name));
        EXPECT_FALSE(names.readFrom(XmlNode()));
        for (const std::uint32_t lcid : {1033u, 3082u, 0xFFFFFFFFu, 1031u, 1036u, 1040u, 1049u}) {
            SCOPED_TRACE(lcid);
            std::string xpath;
            // The number is written as signed, so 0xFFFFFFFF becomes "-1" and finds the locale
            // "Minus one"; the other languages are unchanged by the cast.
            FormatString(&xpath, "locale[@lcid=\"%d\"]", static_cast<std::int32_t>(lcid));
            std::string expected;
            // Asks for S_OK itself, as other success codes such as S_FALSE would pass a mere
            // success test. A match without text counts as not found, which is the case for 1036.
            const bool found = SelectNodeText(name, xpath, &expected) == S_OK && !expected.empty();
            const std::optional<std::string> wanted =
                found ? std::optional<std::string>(expected) : std::nullopt;
            EXPECT_EQ(MultilingualText(name, lcid), wanted);
            EXPECT_EQ(names.in(lcid), wanted);
        }
        // Fixed results next to the computed ones, so that the test does not rest on the XPath
        // evaluation alone.
        EXPECT_EQ(MultilingualText(name, 1033), "Pump");
        EXPECT_EQ(MultilingualText(name, 1036), std::nullopt)
            << "the first of the language decides";
    }
    EXPECT_EQ(MultilingualNames(XmlNode()).in(1033), std::nullopt);
    // Names made without a node count as read from the null node.
    EXPECT_TRUE(MultilingualNames().readFrom(XmlNode()));
}

// The catalogue the demo ships, read as the demo's machine settings point at it.
TEST(CatalogueTest, DemoCatalogueIsCompleteInEveryShippedLanguage) {
    // Used for its settings store only; no catalogue is written into the temporary directory.
    test::CatalogueFiles files;
    files.configure();
    const std::string directory = CALDEN_SOURCE_DIR "/demo/projects/";
    // Replaces the temporary directory that configure() entered, so that the load reads the demo's
    // own files.
    RegistryKey machine;
    files.settings.createKey(HKEY_LOCAL_MACHINE, kProductKey, &machine);
    machine.setString(kProjectPathValue, directory);
    const Catalogue catalogue = files.load();

    // Minimum sizes, so that the demo can grow; they also stop the test when nothing was loaded,
    // as the loops below would then check nothing.
    ASSERT_GE(catalogue.classes.size(), 3u);
    ASSERT_GE(catalogue.ProjectCount(), 8);
    const std::uint32_t languages[] = {1033, 1031, 1036};
    for (const ProjectClassEntry& entry : catalogue.classes) {
        SCOPED_TRACE(entry.id);
        // The lower bound also catches an id that is missing or not a number, since that is read
        // as 0.
        EXPECT_TRUE(entry.id >= 1 && entry.id <= 999);
        for (const std::uint32_t lcid : languages) {
            // True only if the first locale of the language has a text; an empty translation fails
            // like a missing one.
            EXPECT_TRUE(MultilingualText(entry.nameNode, lcid)) << lcid;
            EXPECT_TRUE(MultilingualText(entry.descriptionNode, lcid)) << lcid;
        }
    }
    for (const ProjectEntry& project : catalogue.projects) {
        SCOPED_TRACE(project.name);
        for (const std::uint32_t lcid : languages) {
            EXPECT_TRUE(MultilingualText(project.nameNode, lcid)) << lcid;
            EXPECT_TRUE(MultilingualText(project.descriptionNode, lcid)) << lcid;
        }
        EXPECT_FALSE(project.deviceTag.empty());
        EXPECT_FALSE(project.offlineDlg.empty());
        // A project without a path would get the bare directory, which passes the first half of
        // the check and fails the second.
        EXPECT_TRUE(project.path.starts_with(directory) && project.path.ends_with(".pfr"));
        // Every demo project lies in a class folder and follows the language: a project outside
        // any class keeps its name, and a backslash folder opens no project, which only puzzles
        // a newcomer (tests/data/catalogue shows both).
        EXPECT_GE(project.classId, 1);
        EXPECT_EQ(project.name.find('\\'), std::string::npos);
    }
}

} // namespace
} // namespace calden
