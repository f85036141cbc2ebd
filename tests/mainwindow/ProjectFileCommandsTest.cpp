/*
 * Drives the Save as and Open commands through the menu actions of a main window whose file
 * dialogs, messages and plug-in frame are scripted. A test queues the file name a dialog will
 * answer, triggers the action, then reads what the services and the frame recorded. Saving has the
 * frame write the data file and puts a description file beside it; opening reads a description,
 * appends it to the catalogue and selects its tree item, which opens the data file. The recordings
 * build up during a test, so they are cleared before the step whose effects are counted.
 */
#include <memory>
#include <string>
#include <vector>

#include <QFileInfo>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mainwindow/CCaldenDlg.h"
#include "mainwindow/CDlgToolBar.h"
#include "mainwindow/CommandIds.h"
#include "projects/ProjectFiles.h"
#include "projects/ProjectTree.h"
#include "support/MainWindowFixture.h"
#include "support/ScriptedPlugInFrame.h"
#include "support/TemporaryDirectory.h"
#include "support/TranslationSetup.h"

namespace calden {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

constexpr const char* kFilter = "Projects (*.qmx)|*.qmx|All Files (*.*)|*.*||";

bool Exists(const std::string& file) {
    return QFileInfo::exists(QString::fromStdString(file));
}

// A main window on the demo catalogue with the scripted plug-in frame; the file dialogs are
// answered from setup.services.
class ProjectFileCommandsTest : public testing::Test {
protected:
    // The translation path and both registry keys are set before the window is created from the
    // same settings. Start-up must raise no message. The calls and cursors it causes are then
    // dropped, so that a test sees just its own.
    ProjectFileCommandsTest() {
        setup.setTranslationPath(std::string(CALDEN_SOURCE_DIR) + "/Translation/");
        RegisterTranslateObjClass(classes, setup.context());
        RegistryKey machine;
        setup.settings.createKey(HKEY_LOCAL_MACHINE, kProductKey, &machine);
        machine.setString(kProjectPathValue, std::string(CALDEN_SOURCE_DIR) + "/demo/projects/");
        RegistryKey schema;
        setup.settings.createKey(HKEY_LOCAL_MACHINE, kSchemaPathsKey, &schema);
        schema.setString("value0", std::string(CALDEN_SOURCE_DIR) + "/demo/schema/");
        window = std::make_unique<CCaldenDlg>(
            MainWindowEnvironment{setup.settings, setup.services, classes,
                                  [this](QWidget* parent) { return frame->frame(parent); }});
        window->OnInitDialog();
        tree = qobject_cast<QTreeWidget*>(window->control(IDC_PROJECT_TREE));
        EXPECT_THAT(setup.services.messages, IsEmpty());
        frame->calls.clear();
        setup.services.cursors.clear();
        // Taken after OnInitDialog, as the size against which tests tell whether a project was
        // added.
        catalogueSize = window->catalogue.projects.size();
    }

    // Opens project `index` of the catalogue as a click in the tree does.
    void openProject(std::int32_t index) {
        // Selecting the item opens the project and leaves its own frame calls and cursor changes
        // behind. They are cleared here, so a test can compare the recordings of the next command
        // exactly.
        test::selectItem(*window, kProjectItemBase + index);
        frame->calls.clear();
        setup.services.cursors.clear();
    }
    // File, Save as.. and File, Open... as the user chooses them.
    void chooseSaveAs() const { window->menuAction(ID_FILE_SAVE_AS)->trigger(); }
    // With no answer queued, either command behaves as if the user had cancelled the dialog.
    void chooseOpen() const { window->menuAction(ID_FILE_OPEN)->trigger(); }
    // The answer is queued first because the dialog is asked for inside trigger(), which returns
    // after the command has run.
    void saveAs(const std::string& answer) {
        setup.services.saveAnswers.push_back(answer);
        chooseSaveAs();
    }
    void open(const std::string& answer) {
        setup.services.openAnswers.push_back(answer);
        chooseOpen();
    }
    // A saved project: its description and, beside it, its data file.
    std::string writeProject(const std::string& relative, const std::string& description) {
        // Opening a description whose data file is absent is refused, so tests of a successful
        // open need both files. The content of the data file does not matter here, since the
        // scripted frame stands in for the control that would load it.
        directory.write(ReplaceExtension(relative, kProjectDataExtension), "<ProjectData/>");
        return directory.write(relative, description);
    }

    // The window is back to normal after a command framed as busy.
    void expectNotBusy() const {
        // The match is exact: one Wait, then one Arrow. Cursors recorded by an earlier command
        // must be cleared beforehand, or this fails although the window is idle.
        EXPECT_THAT(setup.services.cursors, ElementsAre(CursorShape::Wait, CursorShape::Arrow));
        EXPECT_FALSE(window->view.busy);
        EXPECT_TRUE(tree->isEnabled());
        EXPECT_TRUE(window->toolBar()->isEnabled());
    }

    void expectWarning(const MessageRequest& message) const {
        EXPECT_EQ(message.owner, window.get());
        EXPECT_EQ(message.caption, "Calden");
        EXPECT_EQ(message.buttons, MessageButtons::Ok);
        EXPECT_EQ(message.icon, MessageIcon::Warning);
    }

    // Members are destroyed in reverse order, so the window goes before the frame, the class table
    // and the settings and services it was given. Keep it declared after them.
    test::TranslationSetup setup;
    ClassObjectTable classes;
    std::shared_ptr<test::ScriptedPlugInFrame> frame =
        std::make_shared<test::ScriptedPlugInFrame>();
    std::unique_ptr<CCaldenDlg> window;
    QTreeWidget* tree = nullptr;
    std::size_t catalogueSize = 0;
    test::TemporaryDirectory directory;
};

// --- Save as ---------------------------------------------------------------------------------

TEST_F(ProjectFileCommandsTest, SaveAsAsksForAFileThenSavesBothFilesWhileBusy) {
    // A project has to be open, as there is nothing to save otherwise. The entry is copied before
    // the command, so that later comparisons are against the old values and not against the live
    // catalogue.
    openProject(1);
    const ProjectEntry before = window->ProjectAt(1);
    bool busyWhileSaving = false;
    bool treeEnabledWhileSaving = true;
    // The busy state ends before saveAs() returns, so it can only be observed from inside the
    // frame's call. The callback samples it there into the two locals, whose starting values are
    // the opposite of what is expected; a callback that never runs therefore fails the test too.
    frame->script("SaveProjectAs").during = [&] {
        busyWhileSaving = window->view.busy;
        treeEnabledWhileSaving = tree->isEnabled();
    };

    saveAs(directory.file("Pump.qmx"));

    ASSERT_EQ(setup.services.saveDialogs.size(), 1u);
    const FileDialogRequest& dialog = setup.services.saveDialogs[0];
    EXPECT_EQ(dialog.owner, window.get());
    EXPECT_EQ(dialog.filter, kFilter);
    EXPECT_EQ(dialog.defaultExtension, "qmx");
    EXPECT_EQ(dialog.initialName, "");
    EXPECT_TRUE(dialog.promptOverwrite);
    EXPECT_TRUE(dialog.rejectReadOnly);
    EXPECT_FALSE(dialog.fileMustExist);

    // The dialog answers with the description's name, and the frame gets the same path with the
    // extension changed to .pfr.
    EXPECT_THAT(frame->calls, ElementsAre("SaveProjectAs(" + directory.file("Pump.pfr") + ")"));
    EXPECT_TRUE(busyWhileSaving);
    EXPECT_FALSE(treeEnabledWhileSaving);
    expectNotBusy();
    EXPECT_THAT(setup.services.messages, IsEmpty());

    ProjectEntry saved;
    XmlParseError error;
    ASSERT_EQ(ReadProjectDescription(directory.file("Pump.qmx"), &saved, &error), S_OK)
        << error.reason;
    // The name comes from the chosen file, while the device tag and the two dialog names are
    // carried over from the open project.
    EXPECT_EQ(saved.name, "Pump");
    EXPECT_EQ(saved.deviceTag, before.deviceTag);
    EXPECT_EQ(saved.offlineDlg, before.offlineDlg);
    EXPECT_EQ(saved.onlineDlg, before.onlineDlg);
    // The description holds the bare name of the data file, not the full path that was passed to
    // the frame.
    EXPECT_THAT(test::ReadFileContent(directory.file("Pump.qmx")),
                HasSubstr(R"(path="Pump.pfr" name="Pump")"));

    // The saved project is not added: list, tree and the open project stay as they were.
    EXPECT_EQ(window->catalogue.projects.size(), catalogueSize);
    EXPECT_EQ(window->catalogue.currentProject, 1);
    EXPECT_EQ(window->ProjectAt(1).path, before.path);
    EXPECT_EQ(window->ProjectAt(1).name, before.name);
    EXPECT_TRUE(
        tree->findItems(QStringLiteral("Pump"), Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
}

// Only the last extension of the file name is replaced: pump.old.qmx gives pump.old.pfr and the
// name pump.old. Choosing the data file's own name still yields a .qmx description. In v1.2/Pump
// the dot belongs to the folder, so it must not be taken for the start of an extension.
TEST_F(ProjectFileCommandsTest, SaveAsNamesBothFilesAfterTheChosenFileName) {
    struct Case {
        const char* chosen; // relative to the directory
        const char* dataFile;
        const char* descriptionFile;
        const char* name;
    };
    // The dialog adds its default extension to a name typed without one.
    const Case cases[] = {
        {"Pump.qmx", "Pump.pfr", "Pump.qmx", "Pump"},
        {"pump.old.qmx", "pump.old.pfr", "pump.old.qmx", "pump.old"},
        {"Pump.pfr", "Pump.pfr", "Pump.qmx", "Pump"},
        {"v1.2/Pump", "v1.2/Pump.pfr", "v1.2/Pump.qmx", "Pump"},
    };
    // Writing a placeholder file creates the folder, which the last case needs in order to save
    // into it.
    directory.write("v1.2/.keep", "");
    openProject(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        frame->calls.clear();
        saveAs(directory.file(c.chosen));
        EXPECT_THAT(frame->calls, ElementsAre("SaveProjectAs(" + directory.file(c.dataFile) + ")"));
        EXPECT_THAT(test::ReadFileContent(directory.file(c.descriptionFile)),
                    HasSubstr(std::string("path=\"") + c.name + ".pfr\" name=\"" + c.name + "\""));
    }
    EXPECT_THAT(setup.services.messages, IsEmpty());
}

TEST_F(ProjectFileCommandsTest, SaveAsWithoutAnOpenProjectSaysThereIsNothingToSave) {
    ASSERT_EQ(window->catalogue.currentProject, kNoCurrentProject);
    // Language 1031 makes the message German, which shows that the text goes through the
    // translation. The frame's calls are cleared afterwards, so that just those of the command
    // count.
    ASSERT_EQ(window->ApplyLanguage(1031), S_OK);
    frame->calls.clear();

    // The queued answer stays unused, because the check for an open project comes before the
    // dialog.
    saveAs(directory.file("Pump.qmx"));

    EXPECT_TRUE(setup.services.saveDialogs.empty()) << "no file to choose for nothing";
    EXPECT_THAT(frame->calls, IsEmpty());
    EXPECT_FALSE(Exists(directory.file("Pump.qmx")));
    ASSERT_EQ(setup.services.messages.size(), 1u);
    EXPECT_EQ(setup.services.messages[0].icon, MessageIcon::Information);
    EXPECT_THAT(setup.services.messages[0].text, HasSubstr("kein Projekt geöffnet"));
    EXPECT_FALSE(window->view.busy);
}

TEST_F(ProjectFileCommandsTest, FileDialogsStartInTheProjectFolderThenInTheLastFolderUsed) {
    openProject(0);
    const std::string projectFolder = std::string(CALDEN_SOURCE_DIR) + "/demo/projects/";
    // This dialog is cancelled, which leaves the remembered folder alone: the save dialog below
    // still starts in the project folder. Saving into Elsewhere then moves the start folder, and
    // the Open dialog follows it, so both commands share one remembered folder.
    chooseOpen();
    ASSERT_EQ(setup.services.openDialogs.size(), 1u);
    EXPECT_EQ(setup.services.openDialogs[0].initialFolder, projectFolder);

    directory.write("Elsewhere/.keep", "");
    saveAs(directory.file("Elsewhere/Pump.qmx"));
    chooseOpen();
    ASSERT_EQ(setup.services.saveDialogs.size(), 1u);
    EXPECT_EQ(setup.services.saveDialogs[0].initialFolder, projectFolder);
    ASSERT_EQ(setup.services.openDialogs.size(), 2u);
    EXPECT_EQ(setup.services.openDialogs[1].initialFolder, directory.file("Elsewhere"));
}

TEST_F(ProjectFileCommandsTest, SaveAsWithoutTheProjectInterfaceStillWritesTheDescription) {
    // The frame no longer offers the project interface, so no data file can be requested. The
    // command still goes through its busy phase, writes the description and stays silent.
    frame->offered.erase(IPlugInFrameProject::kIid);
    openProject(0);

    saveAs(directory.file("Pump.qmx"));

    EXPECT_THAT(frame->calls, IsEmpty());
    EXPECT_TRUE(Exists(directory.file("Pump.qmx")));
    expectNotBusy();
    EXPECT_THAT(setup.services.messages, IsEmpty());
}

// The two files are saved independently: a failure of the data file does not stop the description
// from being written, and the reverse. One message covers both and names just the files that
// failed.
TEST_F(ProjectFileCommandsTest, AFailedSaveShowsOneWarningNamingTheFilesNotSaved) {
    struct Case {
        const char* name;
        HRESULT result;
        VARIANT_BOOL flag;
        const char* folder; // "missing/" is not there, so no description can be written in it
        bool dataSaved;
        bool descriptionSaved;
    };
    // The data file counts as saved when the call returns S_OK and the flag is VARIANT_TRUE. S_OK
    // with VARIANT_FALSE is a refusal and is reported like an error code.
    const Case cases[] = {
        {"control fails", E_FAIL, VARIANT_TRUE, "", false, true},
        {"control refuses", S_OK, VARIANT_FALSE, "", false, true},
        {"description not writable", S_OK, VARIANT_TRUE, "missing/", true, false},
        {"both", S_FALSE, VARIANT_FALSE, "missing/", false, false},
    };
    openProject(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory for each case, since a Pump.qmx left by an earlier one would make the
        // check for its existence meaningless.
        test::TemporaryDirectory target;
        const std::string dataFile = target.file(std::string(c.folder) + "Pump.pfr");
        const std::string descriptionFile = target.file(std::string(c.folder) + "Pump.qmx");
        frame->script("SaveProjectAs").result = c.result;
        frame->script("SaveProjectAs").flag = c.flag;
        setup.services.messages.clear();
        setup.services.cursors.clear();

        saveAs(descriptionFile);

        ASSERT_EQ(setup.services.messages.size(), 1u);
        const MessageRequest& message = setup.services.messages[0];
        expectWarning(message);
        // The path is absent from the text exactly when the file was saved, so one comparison
        // covers both outcomes. For the third case the text must lack Pump.pfr and contain
        // Pump.qmx.
        EXPECT_EQ(message.text.find(dataFile) == std::string::npos, c.dataSaved) << message.text;
        EXPECT_EQ(message.text.find(descriptionFile) == std::string::npos, c.descriptionSaved)
            << message.text;
        EXPECT_EQ(Exists(descriptionFile), c.descriptionSaved);
        expectNotBusy();
    }
}

// A name the description file cannot keep would give a project that does not open again: it is
// refused, in the user's language, before anything is written.
TEST_F(ProjectFileCommandsTest, SaveAsRefusesANameTheProjectFileCannotKeep) {
    openProject(0);
    // A hex escape in a literal runs on while hex digits follow. These end at the closing quote, a
    // backslash or a character such as [, so a letter from a to f added behind one would change
    // the byte.
    const std::string names[] = {"Pump\x01", "Pump\x1b[1m", "Pump\xff", "Pump\xef\xbf\xbe",
                                 "Pump\xed\xa0\x80"};
    for (const std::string& name : names) {
        // PrintToString escapes the bytes that cannot be printed, which keeps the trace readable.
        SCOPED_TRACE(testing::PrintToString(name));
        setup.services.messages.clear();
        saveAs(directory.file(name + ".qmx"));

        ASSERT_EQ(setup.services.messages.size(), 1u);
        expectWarning(setup.services.messages[0]);
        EXPECT_THAT(setup.services.messages[0].text,
                    HasSubstr("the name holds characters that a project file cannot keep"));
        EXPECT_THAT(frame->calls, IsEmpty());
        // No cursor change means that the name is checked before the command turns busy, after the
        // dialog has been answered.
        EXPECT_THAT(setup.services.cursors, IsEmpty());
        EXPECT_FALSE(Exists(directory.file(name + ".qmx")));
    }

    window->ApplyLanguage(1031);
    setup.services.messages.clear();
    saveAs(directory.file("Pumpe\x7f.qmx"));
    ASSERT_EQ(setup.services.messages.size(), 1u);
    EXPECT_THAT(setup.services.messages[0].text, HasSubstr("Das Projekt kann nicht als"));
}

TEST_F(ProjectFileCommandsTest, CancellingEitherDialogChangesNothing) {
    openProject(0);
    // Neither command has an answer queued, so both dialogs appear and are cancelled. The busy
    // state must not begin until a file has been chosen, hence no cursors.
    chooseSaveAs();
    chooseOpen();

    EXPECT_EQ(setup.services.saveDialogs.size(), 1u);
    EXPECT_EQ(setup.services.openDialogs.size(), 1u);
    EXPECT_THAT(frame->calls, IsEmpty());
    EXPECT_THAT(setup.services.cursors, IsEmpty());
    EXPECT_THAT(setup.services.messages, IsEmpty());
    EXPECT_EQ(window->catalogue.projects.size(), catalogueSize);
    EXPECT_EQ(window->catalogue.currentProject, 0);
}

// --- Open ------------------------------------------------------------------------------------

TEST_F(ProjectFileCommandsTest, OpenAppendsTheProjectSelectsItAndOpensTheDataFileBesideIt) {
    // The path attribute deliberately differs from the file's own name: Other.pfr is ignored, and
    // Old/Pump.pfr is opened because it lies beside Old/Pump.qmx.
    const std::string file =
        writeProject("Old/Pump.qmx", R"(<Project path="Other.pfr" name="Pump" deviceTag="PT-9" )"
                                     R"(offlineDlg="Offline" onlineDlg="Online"/>)");
    const int topLevelBefore = tree->topLevelItemCount();

    open(file);

    ASSERT_EQ(setup.services.openDialogs.size(), 1u);
    const FileDialogRequest& dialog = setup.services.openDialogs[0];
    EXPECT_EQ(dialog.owner, window.get());
    EXPECT_EQ(dialog.filter, kFilter);
    EXPECT_EQ(dialog.defaultExtension, "qmx");
    EXPECT_EQ(dialog.initialName, "*.qmx");
    EXPECT_TRUE(dialog.fileMustExist);
    EXPECT_FALSE(dialog.promptOverwrite);

    ASSERT_EQ(window->catalogue.projects.size(), catalogueSize + 1);
    const ProjectEntry& opened = window->catalogue.projects.back();
    EXPECT_EQ(opened.name, "Pump");
    EXPECT_EQ(opened.path, directory.file("Old/Pump.pfr"));
    EXPECT_EQ(opened.deviceTag, "PT-9");
    EXPECT_EQ(opened.offlineDlg, "Offline");
    EXPECT_EQ(opened.onlineDlg, "Online");
    // An opened file gets -1 as its class, and its item stands at the top level of the tree
    // instead of below a class folder.
    EXPECT_EQ(opened.classId, -1);

    // The new entry goes to the end of the catalogue, so its zero-based index equals the old size.
    // The tree item carries that index plus kProjectItemBase, and selecting it leads back to the
    // entry.
    const auto index = static_cast<std::int32_t>(catalogueSize);
    EXPECT_EQ(tree->topLevelItemCount(), topLevelBefore + 1);
    QTreeWidgetItem* item = tree->currentItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->parent(), nullptr);
    EXPECT_EQ(ProjectTree::ItemLabel(item), "Pump");
    EXPECT_EQ(ProjectTree::ItemData(item), kProjectItemBase + index);
    // The selection opens the project from the data file beside the description file.
    EXPECT_EQ(window->catalogue.currentProject, index);
    EXPECT_THAT(frame->calls, Contains("OpenProject(" + directory.file("Old/Pump.pfr") + ")"));
    EXPECT_THAT(setup.services.messages, IsEmpty());
}

// The catalogue grows with each open, but an item with the same label is reused and its data moves
// to the newest entry. With 10 projects at the start, the entries get the indexes 10 and 11, and
// the single item ends at kProjectItemBase + 11.
TEST_F(ProjectFileCommandsTest, OpeningTheSameFileTwiceAppendsTwoEntriesForOneTreeItem) {
    const std::string file = writeProject("Pump.qmx", R"(<Project name="Pump"/>)");
    const int topLevelBefore = tree->topLevelItemCount();

    open(file);
    QTreeWidgetItem* first = tree->currentItem();
    open(file);

    ASSERT_EQ(window->catalogue.projects.size(), catalogueSize + 2);
    EXPECT_EQ(window->catalogue.projects[catalogueSize].path,
              window->catalogue.projects[catalogueSize + 1].path);
    EXPECT_EQ(tree->topLevelItemCount(), topLevelBefore + 1);
    EXPECT_EQ(tree->currentItem(), first);
    EXPECT_EQ(ProjectTree::ItemData(first),
              kProjectItemBase + static_cast<std::int32_t>(catalogueSize + 1));
}

TEST_F(ProjectFileCommandsTest, ABackslashInTheNameMakesAFolder) {
    // The raw string keeps the backslash as it is. The part before it becomes the parent item,
    // which carries kNoProjectItem because it stands for no project of its own.
    open(writeProject("Pump.qmx", R"(<Project name="Plant\Pump"/>)"));

    QTreeWidgetItem* item = tree->currentItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(ProjectTree::ItemLabel(item), "Pump");
    ASSERT_NE(item->parent(), nullptr);
    EXPECT_EQ(ProjectTree::ItemLabel(item->parent()), "Plant");
    EXPECT_EQ(ProjectTree::ItemData(item->parent()), kNoProjectItem);
    EXPECT_EQ(ProjectTree::ItemData(item),
              kProjectItemBase + static_cast<std::int32_t>(catalogueSize));
}

TEST_F(ProjectFileCommandsTest, OpeningAFileThatIsNotXmlWarnsAndAddsNothing) {
    const char* contents[] = {"Projects (*.qmx)", "<Project name=\"Pump\">", ""};
    const int topLevelBefore = tree->topLevelItemCount();
    for (const char* content : contents) {
        SCOPED_TRACE(content);
        setup.services.messages.clear();
        const std::string file = directory.write("Broken.qmx", content);

        open(file);

        ASSERT_EQ(setup.services.messages.size(), 1u);
        expectWarning(setup.services.messages[0]);
        EXPECT_THAT(setup.services.messages[0].text, HasSubstr("\"" + file + "\""));
        EXPECT_THAT(setup.services.messages[0].text, HasSubstr("line 1"));
        // The parser's English is not part of the sentence: it is a technical detail.
        EXPECT_THAT(setup.services.messages[0].text, Not(HasSubstr("Technical")));
        EXPECT_THAT(setup.services.messages[0].details, StartsWith("Technical details"));
    }
    EXPECT_EQ(window->catalogue.projects.size(), catalogueSize);
    EXPECT_EQ(tree->topLevelItemCount(), topLevelBefore);
    EXPECT_EQ(window->catalogue.currentProject, kNoCurrentProject);
    EXPECT_THAT(frame->calls, IsEmpty());
}

TEST_F(ProjectFileCommandsTest, FilesThatDescribeNoProjectAreRefusedWithAMessage) {
    struct Case {
        const char* name;
        // The file is written when its case runs, through a function that also returns the path to
        // choose.
        std::function<std::string()> write; // the file chosen
        const char* says;
    };
    // The first file has a name but the wrong root element. The second has its data file, so the
    // absent name is the sole reason to refuse it. The third is written without writeProject() to
    // leave the data file out, and the message names the file that was expected.
    const Case cases[] = {
        {"a data file chosen directly",
         [&] { return directory.write("Pump.pfr", R"(<ProjectData name="Pump"/>)"); },
         "is not a project description"},
        {"a description without a name",
         [&] { return writeProject("Nameless.qmx", R"(<Project deviceTag="PT-9"/>)"); },
         "is not a project description"},
        {"a description without its data file",
         [&] { return directory.write("Alone.qmx", R"(<Project name="Alone"/>)"); },
         "Alone.pfr\" is missing"},
    };
    const int topLevelBefore = tree->topLevelItemCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setup.services.messages.clear();
        const std::string file = c.write();

        open(file);

        ASSERT_EQ(setup.services.messages.size(), 1u);
        expectWarning(setup.services.messages[0]);
        EXPECT_THAT(setup.services.messages[0].text, HasSubstr("\"" + file + "\""));
        EXPECT_THAT(setup.services.messages[0].text, HasSubstr(c.says));
    }
    EXPECT_EQ(window->catalogue.projects.size(), catalogueSize);
    EXPECT_EQ(tree->topLevelItemCount(), topLevelBefore);
    EXPECT_THAT(frame->calls, IsEmpty());
}

} // namespace
} // namespace calden
