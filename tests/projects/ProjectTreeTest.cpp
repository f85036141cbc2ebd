/*
 * Runs a ProjectTree on a real QTreeWidget and compares the items as text. The fixture's load
 * comes first in nearly every test: it reads a catalogue and connects the tree to it and to
 * callbacks for messages, language and translator. FillProjectTree then builds the items and
 * returns the current project's, RelabelProjectTree renames them in place, and InfoTip works out a
 * description on request. An item is tied to the catalogue by its number: -1 for "No Project" and
 * plain folders, 1 to 999 for a class, and 1000 plus the project's index for a project.
 */
#include "projects/ProjectTree.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "CatalogueFixture.h"

namespace calden {
namespace {

using Messages = std::map<std::int32_t, std::string>;
// In the class text, %d takes the class number; it labels a class that has no name in the current
// language.
const Messages kEnglish = {{102, "No Project"}, {105, "Class %d"}, {106, "Open an empty project"}};
const Messages kGerman = {
    {102, "Kein Projekt"}, {105, "Klasse %d"}, {106, "Ein leeres Projekt öffnen"}};
const Messages kFrench = {
    {102, "Aucun projet"}, {105, "Classe %d"}, {106, "Ouvrir un projet vide"}};

// Classes 1 and 2 with one project each, one project without class. Class 2 has no English
// name, the second project no description.
const std::string kCatalogue = R"(<?xml version="1.0" encoding="UTF-8"?>
<ProjectList>
  <ProjectClass id="1">
    <Name><locale lcid="1033">Pressure</locale><locale lcid="1031">Druck</locale></Name>
    <Description><locale lcid="1033">Pressure transmitters</locale>
      <locale lcid="1031">Druckmessumformer</locale></Description>
    <Project name="PT-1" path="pt1.pfr">
      <Name><locale lcid="1033">Feed pump</locale><locale lcid="1031">Speisepumpe</locale></Name>
      <Description><locale lcid="1033">Boiler feed pump</locale></Description>
    </Project>
  </ProjectClass>
  <ProjectClass id="2">
    <Name><locale lcid="1031">Temperatur</locale></Name>
    <Project name="TT-1">
      <Name><locale lcid="1033">Cooling water</locale><locale lcid="1031">Kühlwasser</locale></Name>
    </Project>
  </ProjectClass>
  <Project name="Bench">
    <Name><locale lcid="1033">Test bench</locale><locale lcid="1031">Prüfstand</locale></Name>
    <Description><locale lcid="1033">Laboratory</locale><locale lcid="1031">Labor</locale></Description>
  </Project>
</ProjectList>
)";

// The order of the members matters: they are destroyed from last to first, so projectTree goes
// before the widget it works on and before the catalogue it points to.
class ProjectTreeTest : public testing::Test {
protected:
    // Loads the catalogue, with "CurrentProject" when given, and attaches the tree.
    void load(const std::string& xml, std::optional<std::uint32_t> currentProject = std::nullopt) {
        // The setting and the catalogue file have to be in place before files.load() runs.
        files.configure(currentProject);
        files.writeCatalogue(xml);
        catalogue = files.load();
        ProjectTree::Context context;
        // The tree gets a pointer, not a copy, so a test can change catalogue.currentProject later
        // and the tree sees it.
        context.catalogue = &catalogue;
        // The callbacks read the fixture's members at each call, so assigning a member is enough
        // to switch the language. An unknown id gives an empty text.
        context.userMessage = [this](std::int32_t id) {
            const auto text = messages.find(id);
            return text != messages.end() ? text->second : std::string();
        };
        context.currentLcid = [this] { return lcid; };
        context.hasTranslator = [this] { return hasTranslator; };
        // A second load attaches another ProjectTree to the same widget but does not remove the
        // items; the caller clears the tree first if it wants an empty one.
        projectTree = std::make_unique<ProjectTree>(tree, std::move(context));
    }

    // Both members change before relabelling, which reads them through the callbacks. It needs
    // hasTranslator to be true, as relabelling fails without it.
    void switchLanguage(std::uint32_t newLcid, const Messages& newMessages) {
        lcid = newLcid;
        messages = newMessages;
        ASSERT_EQ(projectTree->RelabelProjectTree(), S_OK);
    }

    // One line per item, indented by depth: "label [data]", marked when it has children but
    // is collapsed.
    std::vector<std::string> dump() const {
        std::vector<std::string> lines;
        // A lambda cannot call itself by name, so it is passed to itself as the first argument.
        // Each parent is listed before its children.
        const auto add = [&lines](const auto& self, QTreeWidgetItem* item, int depth) -> void {
            std::string line = std::string(2 * depth, ' ') + ProjectTree::ItemLabel(item) + " [" +
                               std::to_string(ProjectTree::ItemData(item)) + "]";
            if (item->childCount() > 0 && !item->isExpanded())
                line += " collapsed";
            lines.push_back(line);
            for (int i = 0; i < item->childCount(); ++i)
                self(self, item->child(i), depth + 1);
        };
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            add(add, tree.topLevelItem(i), 0);
        return lines;
    }

    // Searches the top level only, for which the null parent stands. The label has to be the one
    // shown at the moment, so it changes with the language.
    QTreeWidgetItem* top(const char* label) const {
        return projectTree->FindChildByLabel(nullptr, label);
    }

    test::CatalogueFiles files;
    Catalogue catalogue;
    Messages messages = kEnglish;
    std::uint32_t lcid = 1033;
    bool hasTranslator = true;
    QTreeWidget tree;
    std::unique_ptr<ProjectTree> projectTree;
};

using Lines = std::vector<std::string>;

TEST_F(ProjectTreeTest, FillPutsNoProjectThenClassFoldersThenProjectsWithoutClass) {
    // Index 2 is the third project, "Bench", whose item data is 1000 + 2 = 1002.
    load(kCatalogue, 2);
    int selections = 0;
    QObject::connect(&tree, &QTreeWidget::currentItemChanged, [&selections] { ++selections; });

    QTreeWidgetItem* current = projectTree->FillProjectTree();

    // Filling without an argument uses the project's name attribute and the class number, although
    // the catalogue has an English "Feed pump" and "Pressure"; relabelling brings those in.
    EXPECT_EQ(dump(), (Lines{"No Project [-1]", "Class 1 [1]", "  PT-1 [1000]", "Class 2 [2]",
                             "  TT-1 [1001]", "Bench [1002]"}));
    EXPECT_EQ(current, top("Bench"));
    EXPECT_EQ(catalogue.currentProject, 2);
    EXPECT_EQ(selections, 0) << "filling selects nothing, also when it expands folders";
    EXPECT_EQ(tree.currentItem(), nullptr);
}

TEST_F(ProjectTreeTest, OnlyClassesOneToNineHundredNinetyNineWithProjectsGetAFolder) {
    // Ids 0, -3, "x" and 1000 are no usable class numbers, and 1000 would coincide with the data
    // of the first project. Their projects move to the top level. Class 5 has no project and gets
    // no folder.
    load(R"(<ProjectList>
      <ProjectClass id="0"><Project name="Zero"/></ProjectClass>
      <ProjectClass id="-3"><Project name="Negative"/></ProjectClass>
      <ProjectClass id="x"><Project name="Not a number"/></ProjectClass>
      <ProjectClass id="1000"><Project name="Too large"/></ProjectClass>
      <ProjectClass id="5"><Name><locale lcid="1033">Empty</locale></Name></ProjectClass>
      <ProjectClass id="7">
        <Name><locale lcid="1033">First seven</locale></Name>
        <Description><locale lcid="1033">First description</locale></Description>
        <Project name="A"/>
      </ProjectClass>
      <ProjectClass id="7">
        <Name><locale lcid="1033">Second seven</locale></Name>
        <Description><locale lcid="1033">Second description</locale></Description>
        <Project name="B"/>
      </ProjectClass>
    </ProjectList>)");
    projectTree->FillProjectTree();
    // Items follow the order of the catalogue, so the four projects without a usable class come
    // before the folder. Both elements with id 7 fill the same one.
    const Lines filled = {"No Project [-1]",     "Zero [1000]",      "Negative [1001]",
                          "Not a number [1002]", "Too large [1003]", "Class 7 [7]",
                          "  A [1004]",          "  B [1005]"};
    EXPECT_EQ(dump(), filled);

    ASSERT_EQ(projectTree->RelabelProjectTree(), S_OK);
    // Where an id occurs twice, the first element supplies name and description, even though the
    // folder holds the projects of both.
    EXPECT_EQ(ProjectTree::ItemLabel(projectTree->FindChildByData(nullptr, 7)), "First seven");
    EXPECT_EQ(projectTree->InfoTip(projectTree->FindChildByData(nullptr, 7)), "First description");
}

TEST_F(ProjectTreeTest, BackslashInALabelMakesFoldersWithoutData) {
    load(R"(<ProjectList>
      <ProjectClass id="1">
        <Project name="Area\Pump"><Name><locale lcid="1033">Pump EN</locale></Name></Project>
        <Project name="Same"/>
        <Project name="Same"/>
      </ProjectClass>
      <Project name="Service\Spare transmitter">
        <Name><locale lcid="1031">Ersatz-Messumformer</locale></Name>
      </Project>
      <Project name="Service\Old\Gauge"/>
    </ProjectList>)",
         3);
    // "Service\Spare transmitter" has index 3, as both projects called "Same" are counted although
    // they share one item.
    QTreeWidgetItem* current = projectTree->FillProjectTree();
    EXPECT_EQ(dump(), (Lines{"No Project [-1]", "Class 1 [1]", "  Area [-1]", "    Pump [1000]",
                             "  Same [1002]", "Service [-1]", "  Spare transmitter [1003]",
                             "  Old [-1]", "    Gauge [1004]"}))
        << "two projects with one label share an item, which belongs to the later";
    EXPECT_EQ(current, top("Service")->child(0));
    // A plain folder has data -1 like "No Project", so it also shows the tip of that item.
    EXPECT_EQ(projectTree->InfoTip(top("Service")), "Open an empty project");

    // Only the direct children of top-level items are relabelled; the first item with data -1
    // is "No Project".
    switchLanguage(1033, kEnglish);
    // "Pump" lies a level too deep to become "Pump EN". The spare transmitter has no English name
    // and falls back to its whole name attribute, backslash included.
    EXPECT_EQ(dump(), (Lines{"No Project [-1]", "Class 1 [1]", "  Area [-1]", "    Pump [1000]",
                             "  Same [1002]", "Service [-1]", "  Service\\Spare transmitter [1003]",
                             "  Old [-1]", "    Gauge [1004]"}));
    switchLanguage(1031, kGerman);
    EXPECT_EQ(ProjectTree::ItemLabel(top("Service")->child(0)), "Ersatz-Messumformer");
    // Data -1 alone does not make an item "No Project": this folder comes later and is not renamed
    // to "Kein Projekt".
    EXPECT_EQ(ProjectTree::ItemLabel(top("Service")), "Service");
}

TEST_F(ProjectTreeTest, CurrentProjectOutsideTheCatalogueNamesNoProject) {
    struct Case {
        std::optional<std::uint32_t> stored;
        std::int32_t current;
        const char* item;
    };
    // The catalogue has indexes 0 to 2, so 3 is the first value outside. The two largest values
    // would be -1 and -2 as signed numbers, and both end as -1.
    for (const Case& c : {Case{std::nullopt, -1, nullptr}, Case{0, 0, "PT-1"}, Case{2, 2, "Bench"},
                          Case{3, -1, nullptr}, Case{5, -1, nullptr},
                          Case{0xFFFFFFFFu, -1, nullptr}, Case{0xFFFFFFFEu, -1, nullptr}}) {
        SCOPED_TRACE(c.stored.value_or(1234567));
        // Each case has its own files, catalogue and widget, so no setting or item carries over
        // from the one before.
        test::CatalogueFiles own;
        own.configure(c.stored);
        own.writeCatalogue(kCatalogue);
        Catalogue loaded = own.load();
        QTreeWidget widget;
        // Only the catalogue is set here, so filling with the plain labels has to work without any
        // callback.
        ProjectTree::Context context;
        context.catalogue = &loaded;
        ProjectTree projects(widget, std::move(context));

        QTreeWidgetItem* item = projects.FillProjectTree();
        EXPECT_EQ(loaded.currentProject, c.current);
        // Without a current project the result is null and not the "No Project" item; ItemLabel
        // turns null into an empty text.
        EXPECT_EQ(ProjectTree::ItemLabel(item), c.item ? c.item : "");

        RegistryKey user;
        // Reads the stored setting again: the correction to -1 is made in the loaded catalogue
        // only.
        ASSERT_EQ(own.settings.openKey(HKEY_CURRENT_USER, kProductKey, KeyAccess::Read, &user),
                  RegStatus::Ok);
        EXPECT_EQ(user.readDWord(kCurrentProjectValue), c.stored) << "the setting keeps its value";
    }
}

TEST_F(ProjectTreeTest, RelabellingFollowsTheLanguageWithFallbacks) {
    load(kCatalogue);
    projectTree->FillProjectTree();

    switchLanguage(1033, kEnglish);
    EXPECT_EQ(dump(), (Lines{"No Project [-1]", "Pressure [1]", "  Feed pump [1000]", "Class 2 [2]",
                             "  Cooling water [1001]", "Bench [1002]"}));

    switchLanguage(1031, kGerman);
    EXPECT_EQ(dump(), (Lines{"Kein Projekt [-1]", "Druck [1]", "  Speisepumpe [1000]",
                             "Temperatur [2]", "  Kühlwasser [1001]", "Bench [1002]"}))
        << "a project without class keeps its name";
    // The dump compares UTF-8 bytes. Looking at the QString itself shows that the widget holds one
    // "ü" and not its two bytes as separate characters.
    EXPECT_EQ(top("Temperatur")->child(0)->text(0), QStringLiteral("K\u00fchlwasser"));

    // No French names: the class number and the projects' own names.
    switchLanguage(1036, kFrench);
    EXPECT_EQ(dump(), (Lines{"Aucun projet [-1]", "Classe 1 [1]", "  PT-1 [1000]", "Classe 2 [2]",
                             "  TT-1 [1001]", "Bench [1002]"}));

    // Items whose data names no class or project keep their labels.
    projectTree->InsertTreeItemByPath(top("Classe 1"), "Stray", 1003);
    projectTree->InsertTreeItemByPath(nullptr, "Orphan folder", 9);
    switchLanguage(1033, kEnglish);
    EXPECT_EQ(ProjectTree::ItemLabel(top("Pressure")->child(1)), "Stray");
    // 9 is within the range of class numbers, so the item is labelled by its number although the
    // catalogue has no class 9.
    EXPECT_EQ(ProjectTree::ItemLabel(projectTree->FindChildByData(nullptr, 9)), "Class 9");
    EXPECT_EQ(projectTree->InfoTip(top("Pressure")->child(1)), "");

    hasTranslator = false;
    // Language and messages are switched although relabelling will fail, so that even a partly
    // done relabelling would show in the dump.
    messages = kGerman;
    lcid = 1031;
    const Lines before = dump();
    EXPECT_EQ(projectTree->RelabelProjectTree(), E_FAIL);
    EXPECT_EQ(dump(), before);
}

// The window fills the tree in the language it applied, labelling the items before they enter
// the tree: they read as filling and relabelling make them, with a label that makes folders and
// a class without a name too, and as filled alone without a translation service.
TEST_F(ProjectTreeTest, FillingInTheCurrentLanguageLabelsAsRelabellingDoes) {
    const std::string withFolders = R"(<ProjectList>
      <ProjectClass id="3"><Project name="Area\Pump"/><Project name="Same"/></ProjectClass>
      <Project name="Service\Spare"><Name><locale lcid="1031">Ersatz</locale></Name></Project>
    </ProjectList>)";
    for (const std::string& xml : {kCatalogue, withFolders}) {
        for (const bool translator : {true, false}) {
            SCOPED_TRACE(xml);
            SCOPED_TRACE(translator);
            messages = kGerman;
            lcid = 1031;
            hasTranslator = translator;
            // Index 1 is "TT-1" in the first catalogue and "Same" in the second, in both cases a
            // project inside a class folder.
            load(xml, 1);
            // The data is kept and not the item, because tree.clear() deletes the items before the
            // comparison.
            const std::int32_t currentData = ProjectTree::ItemData(projectTree->FillProjectTree());
            // The result is not checked: without a translator this fails and leaves the labels as
            // filled, which is then the expected state.
            projectTree->RelabelProjectTree();
            const Lines relabelled = dump();

            // Filling reuses items it finds, so leftovers of the first fill would distort the
            // second.
            tree.clear();
            load(xml, 1);
            const QTreeWidgetItem* current =
                projectTree->FillProjectTree(ProjectTree::FillLabels::CurrentLanguage);
            EXPECT_EQ(dump(), relabelled);
            EXPECT_EQ(ProjectTree::ItemData(current), currentData);
            // Relabelling a tree that was filled in the current language must change nothing.
            projectTree->RelabelProjectTree();
            EXPECT_EQ(dump(), relabelled);
            tree.clear();
        }
    }
}

TEST_F(ProjectTreeTest, InfoTipsFollowTheLanguage) {
    load(kCatalogue);
    projectTree->FillProjectTree();
    QTreeWidgetItem* noProject = top("No Project");
    QTreeWidgetItem* pressure = top("Class 1");
    QTreeWidgetItem* feedPump = pressure->child(0);
    QTreeWidgetItem* temperature = top("Class 2");
    QTreeWidgetItem* bench = top("Bench");

    struct Case {
        QTreeWidgetItem* item;
        const char* english;
        const char* german;
    };
    // Descriptions have no fallback, unlike labels: the feed pump has only an English one, so its
    // German tip is empty.
    for (const Case& c : {Case{noProject, "Open an empty project", "Ein leeres Projekt öffnen"},
                          Case{pressure, "Pressure transmitters", "Druckmessumformer"},
                          Case{feedPump, "Boiler feed pump", ""}, Case{temperature, "", ""},
                          Case{temperature->child(0), "", ""}, Case{bench, "Laboratory", "Labor"},
                          Case{nullptr, "", ""}}) {
        SCOPED_TRACE(ProjectTree::ItemLabel(c.item));
        lcid = 1033;
        messages = kEnglish;
        // No relabelling happens between the languages; the tip is looked up by the item's data at
        // each call.
        EXPECT_EQ(projectTree->InfoTip(c.item), c.english);
        lcid = 1031;
        messages = kGerman;
        EXPECT_EQ(projectTree->InfoTip(c.item), c.german);
    }
}

TEST_F(ProjectTreeTest, TreeShowsTheTipOfTheItemUnderTheMouse) {
    load(kCatalogue);
    projectTree->FillProjectTree();
    // Leaves free space below the six items for the request that must hit none.
    tree.resize(300, 400);
    tree.show();
    QWidget* viewport = tree.viewport();

    EXPECT_EQ(viewport->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, viewport),
              ProjectTree::kToolTipShowDelayMs);
    for (QTreeWidgetItem* item : {top("No Project"), top("Class 1")->child(0), top("Bench")})
        EXPECT_EQ(tree.visualItemRect(item).height(), ProjectTree::kItemHeight);

    // Sends the help event directly instead of waiting for the delay. A Qt event starts out
    // accepted, so false means that it was ignored.
    const auto requestTip = [&](QPoint position) {
        QHelpEvent request(QEvent::ToolTip, position, viewport->mapToGlobal(position));
        QApplication::sendEvent(viewport, &request);
        return request.isAccepted();
    };
    // No tip for an item without description, nor below the last item.
    EXPECT_FALSE(requestTip(tree.visualItemRect(top("Class 2")).center()));
    EXPECT_FALSE(requestTip(QPoint(10, viewport->height() - 2)));
    EXPECT_FALSE(QToolTip::isVisible());

    // Only the language id changes, and nothing is relabelled: the item still reads "Class 1"
    // while its tip is already German.
    lcid = 1031;
    EXPECT_TRUE(requestTip(tree.visualItemRect(top("Class 1")).center()));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Druckmessumformer")) << "computed on request";
    // The tip belongs to the whole application and would otherwise still be visible to a later
    // test.
    QToolTip::hideText();
}

TEST_F(ProjectTreeTest, ExpandingAFolderReselectsTheCurrentProjectSilently) {
    load(kCatalogue, 0);
    QTreeWidgetItem* current = projectTree->FillProjectTree();
    std::vector<std::pair<std::int32_t, bool>> selections; // data, suppressTreeSelection
    // The flag is recorded while the signal is delivered, since it is back to false once expanding
    // is done.
    QObject::connect(&tree, &QTreeWidget::currentItemChanged, [&](QTreeWidgetItem* item) {
        selections.emplace_back(ProjectTree::ItemData(item), projectTree->suppressTreeSelection);
    });

    QTreeWidgetItem* pressure = top("Class 1");
    // Folders are expanded after filling, and expanding an expanded item sends no signal, so it is
    // collapsed first.
    pressure->setExpanded(false);
    EXPECT_TRUE(selections.empty());
    pressure->setExpanded(true); // as the user does, through the tree's notice
    EXPECT_EQ(selections, (std::vector<std::pair<std::int32_t, bool>>{{1000, true}}));
    EXPECT_EQ(tree.currentItem(), current);
    EXPECT_FALSE(projectTree->suppressTreeSelection);

    // A folder without the current project selects nothing.
    QTreeWidgetItem* temperature = top("Class 2");
    temperature->setExpanded(false);
    temperature->setExpanded(true);
    // Calling the handler directly as well shows that the missing selection is not due to a
    // missing signal.
    projectTree->OnItemExpanded(temperature);
    EXPECT_EQ(selections.size(), 1u);

    // The current project follows the catalogue.
    catalogue.currentProject = 1;
    projectTree->OnItemExpanded(temperature);
    EXPECT_EQ(selections.back(), (std::pair<std::int32_t, bool>{1001, true}));
}

TEST_F(ProjectTreeTest, FillFindsEqualLabelsAsOneItemWhereverTheyComeFrom) {
    // The two long names agree in all compared characters and differ only in the one after, so
    // they count as equal.
    const std::string common(ProjectTree::kComparedLabelLength, 'x');
    load(R"(<ProjectList>
      <ProjectClass id="1"><Project name="A"/><Project name="A\B"/><Project name="A"/></ProjectClass>
      <Project name="Class 1"/>
      <Project name="Class 1\C"/>
      <Project name="No Project\D"/>
      <Project name="Leaf"/>
      <Project name=")" +
         common + R"(1"/>
      <Project name=")" +
         common + R"(2"/>
    </ProjectList>)");
    projectTree->FillProjectTree();
    const std::string longLabel = common + "1 [1008]";
    // Traced for "Class 1": the folder starts with data 1, the project of that name at index 3
    // changes it to 1003, and "Class 1\C" then adds its child to the same item. "A" likewise goes
    // from 1000 to 1002 and keeps "B".
    EXPECT_EQ(dump(), (Lines{"No Project [-1]", "  D [1005]", "Class 1 [1003]", "  A [1002]",
                             "    B [1001]", "  C [1004]", "Leaf [1006]", longLabel}))
        << "a project without class takes over the folder or item of its label";

    // Every item was filled in the expanded state, leaves too: one that gets children later
    // shows them.
    projectTree->InsertTreeItemByPath(nullptr, "Leaf\\E", 1007);
    // Passing through "Leaf" on the way to "E" leaves its data at 1006; only the last part of a
    // path receives the number.
    EXPECT_EQ(dump()[6], "Leaf [1006]");
    EXPECT_EQ(dump()[7], "  E [1007]");
}

TEST_F(ProjectTreeTest, FillFindsTheItemsATreeAlreadyHolds) {
    load(kCatalogue);
    QTreeWidgetItem* existing = projectTree->InsertTreeItemByPath(nullptr, "Class 1\\Old", 77);
    // Collapsed here, so that the expanded state after filling must come from the fill.
    existing->parent()->setExpanded(false);
    EXPECT_EQ(dump(), (Lines{"Class 1 [-1] collapsed", "  Old [77]"}));

    projectTree->FillProjectTree();
    // Items already there keep their places, so "Class 1" stays ahead of "No Project" and "PT-1"
    // is added after "Old". The folder's data changes from -1 to 1.
    EXPECT_EQ(dump(), (Lines{"Class 1 [1]", "  Old [77]", "  PT-1 [1000]", "No Project [-1]",
                             "Class 2 [2]", "  TT-1 [1001]", "Bench [1002]"}))
        << "the class folder is the item there, expanded again";
}

TEST_F(ProjectTreeTest, InsertByPathComparesLabelsExactlyOnTheirFirstTenThousandCharacters) {
    load("<ProjectList/>");
    EXPECT_EQ(projectTree->FillProjectTree(), nullptr);
    EXPECT_EQ(dump(), (Lines{"No Project [-1]"}));

    QTreeWidgetItem* c = projectTree->InsertTreeItemByPath(nullptr, "A\\B\\C", 1000);
    EXPECT_EQ(ProjectTree::ItemLabel(c), "C");
    // The same path leads to the same item, and only its data is replaced.
    EXPECT_EQ(projectTree->InsertTreeItemByPath(nullptr, "A\\B\\C", 1001), c);
    // Case counts: "a" is a separate folder with its own "B", and the "B" below "A" keeps -1.
    projectTree->InsertTreeItemByPath(nullptr, "a\\B", 1002);
    EXPECT_EQ(dump(), (Lines{"No Project [-1]", "A [-1]", "  B [-1]", "    C [1001]", "a [-1]",
                             "  B [1002]"}));

    const std::string common(ProjectTree::kComparedLabelLength, 'x');
    QTreeWidgetItem* first = projectTree->InsertTreeItemByPath(nullptr, common + "1", 1003);
    EXPECT_EQ(projectTree->InsertTreeItemByPath(nullptr, common + "2", 1004), first);
    EXPECT_EQ(ProjectTree::ItemData(first), 1004);
    EXPECT_EQ(ProjectTree::ItemLabel(first), common + "1") << "the label stays";
    // One "x" fewer and a "y" puts the difference at the last compared character, so this label is
    // a different one.
    QTreeWidgetItem* other =
        projectTree->InsertTreeItemByPath(nullptr, common.substr(1) + "y", 1005);
    EXPECT_NE(other, first);
    // "No Project", "A", "a" and the two long labels.
    EXPECT_EQ(tree.topLevelItemCount(), 5);
}

} // namespace
} // namespace calden
