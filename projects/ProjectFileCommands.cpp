/*
 * Opens and saves project files for the main window. Opening reads a description file, appends its
 * entry to the catalogue and selects a new tree item, which leaves the switch of projects to the
 * tree. Saving writes the data through the plug-in frame's project interface and the description
 * from the current entry, and gathers the files that failed for a single message.
 */
#include <string>
#include <vector>

#include <QTreeWidget>

#include "device/PlugInFrameInterfaces.h"
#include "mainwindow/CCaldenDlg.h"
#include "projects/ProjectFiles.h"
#include "projects/ProjectTree.h"

namespace calden {

namespace {

// User messages of the project file dialogs.
constexpr std::int32_t kProjectFileFilterMessage = 103;
constexpr std::int32_t kProjectFileExtensionMessage = 104;

constexpr const char* kMessageCaption = "Calden";

// "The project was not saved: "a" and "b" could not be written."
std::string NotSavedText(const std::vector<std::string>& files) {
    std::string names;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Three files read "a", "b" and "c": only the last one is joined with "and".
        if (i > 0)
            names += i + 1 == files.size() ? " and " : ", ";
        names += "\"" + files[i] + "\"";
    }
    return "The project was not saved: " + names + " could not be written.";
}

} // namespace

void CCaldenDlg::OnFileOpen() {
    const std::string extension = GetUserMessageText(kProjectFileExtensionMessage);
    FileDialogRequest request;
    request.owner = this;
    request.filter = GetUserMessageText(kProjectFileFilterMessage);
    request.defaultExtension = extension;
    request.initialName = "*." + extension;
    request.fileMustExist = true;
    const std::optional<std::string> chosen = services().chooseFileToOpen(request);
    if (!chosen)
        return;

    ProjectEntry entry;
    std::string error;
    if (Failed(ReadProjectDescription(*chosen, &entry, &error))) {
        services().showMessage(
            {this, kMessageCaption, error, MessageButtons::Ok, MessageIcon::Warning});
        return;
    }

    // Copied before the move below, which may leave the entry's name empty.
    const std::string label = entry.name;
    catalogue.projects.push_back(std::move(entry));
    // The entry has to be in the list before its item is made, because the item's data value is
    // built from its position: the 13th project has index 12 and the value 1012.
    const std::int32_t index = catalogue.ProjectCount() - 1;
    QTreeWidgetItem* item =
        projectTree().InsertTreeItemByPath(nullptr, label, kProjectItemBase + index);
    // The tree's selection handler closes the previous project and opens this one.
    if (item != nullptr && item->treeWidget() != nullptr)
        item->treeWidget()->setCurrentItem(item);
}

void CCaldenDlg::OnFileSaveAs() {
    FileDialogRequest request;
    request.owner = this;
    request.filter = GetUserMessageText(kProjectFileFilterMessage);
    request.defaultExtension = GetUserMessageText(kProjectFileExtensionMessage);
    request.promptOverwrite = true;
    request.rejectReadOnly = true;
    const std::optional<std::string> chosen = services().chooseFileToSave(request);
    if (!chosen)
        return;

    BeginBusy();
    std::vector<std::string> notSaved;
    // The chosen extension gives way to that of the data file. The description's path is derived
    // from this one, so both files share folder and base name.
    const std::string dataPath = ReplaceExtension(*chosen, kProjectDataExtension);
    if (auto project = PlugInFrameInterface<IPlugInFrameProject>(plugInFrame())) {
        VARIANT_BOOL saved = VARIANT_FALSE;
        // The call can succeed and still report that nothing was saved, so both results count.
        if (Failed(project->SaveProjectAs(dataPath, &saved)) || saved == VARIANT_FALSE)
            notSaved.push_back(dataPath);
    }

    // The entry only describes the saved files: the list, the tree and the open project stay
    // as they are.
    if (catalogue.HasProject(catalogue.currentProject)) {
        const ProjectEntry& open = ProjectAt(catalogue.currentProject);
        ProjectEntry saved;
        saved.name = BaseName(dataPath);
        saved.path = dataPath;
        saved.deviceTag = open.deviceTag;
        saved.offlineDlg = open.offlineDlg;
        saved.onlineDlg = open.onlineDlg;
        saved.classId = -1;
        const std::string descriptionPath =
            ReplaceExtension(dataPath, kProjectDescriptionExtension);
        if (Failed(WriteProjectDescription(saved, descriptionPath)))
            notSaved.push_back(descriptionPath);
    }
    EndBusy();

    // Reported after EndBusy, so the busy state is over before the message appears.
    if (!notSaved.empty())
        services().showMessage({this, kMessageCaption, NotSavedText(notSaved), MessageButtons::Ok,
                                MessageIcon::Warning});
}

} // namespace calden
