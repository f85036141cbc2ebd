/*
 * Opens a project description chosen by the user, and saves the open project under a new name.
 * Opening reads the description, checks that its data file exists, appends the entry to the
 * catalogue and selects its new tree item; the tree's selection handler then does the actual
 * opening. Saving has the plug-in frame write the data file and writes a description next to it,
 * leaving catalogue and tree alone. Both commands share `lastFileFolder_`, which is set as soon as
 * a file is chosen and is where the next dialog starts.
 */
#include <string>
#include <vector>

#include <QFileInfo>
#include <QTreeWidget>

#include "device/PlugInFrameInterfaces.h"
#include "mainwindow/CCaldenDlg.h"
#include "projects/ProjectFiles.h"
#include "projects/ProjectTree.h"
#include "uitranslation/UserMessages.h"

namespace calden {

namespace {

// The files of a project that could not be written, one a line below the message.
std::string NotSavedText(const std::string& message, const std::vector<std::string>& files) {
    std::string text = message;
    for (const std::string& file : files)
        text += "\n\"" + file + "\"";
    return text;
}

// Why a project file did not load, for the "%s" of message 110; the parser's own English
// words go into `detail`.
std::string LoadFailureReason(const CCaldenDlg& window, const XmlParseError& error,
                              std::string* detail) {
    // A file that could not be read has no parser wording to pass on, so `detail` stays as the
    // caller gave it, which is empty.
    if (IsFileReadError(error))
        return window.GetUserMessageText(kMessageFileNotReadable);
    *detail = error.reason;
    // Without a positive line number there is no position to name, and the wording without one is
    // used.
    if (error.line <= 0)
        return window.GetUserMessageText(kMessageNotValidXml);
    return FormatUserMessage(window.GetUserMessageText(kMessageNotValidXmlAt),
                             {std::to_string(error.line), std::to_string(error.column)});
}

// False for a folder of that name as well as for a missing file.
bool FileExists(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).isFile();
}

} // namespace

std::string CCaldenDlg::fileDialogFolder() const {
    return lastFileFolder_.empty() ? catalogue.projectPath : lastFileFolder_;
}

void CCaldenDlg::rememberFileDialogFolder(const std::string& chosenFile) {
    // Keeps the folder without the file name and without a trailing slash: "/data/plant/a.xml"
    // gives "/data/plant".
    lastFileFolder_ = QFileInfo(QString::fromStdString(chosenFile)).absolutePath().toStdString();
}

// The checks all come before the catalogue is touched, so a refused file leaves the project list
// and the tree as they were.
void CCaldenDlg::OnFileOpen() {
    const std::string extension = GetUserMessageText(kMessageProjectExtension);
    FileDialogRequest request;
    request.owner = this;
    request.filter = GetUserMessageText(kMessageProjectFilter);
    request.defaultExtension = extension;
    request.initialName = "*." + extension;
    request.initialFolder = fileDialogFolder();
    request.fileMustExist = true;
    const std::optional<std::string> chosen = services().chooseFileToOpen(request);
    if (!chosen)
        return;
    // Done before the file is read: the next dialog starts in this folder even when the file is
    // then refused.
    rememberFileDialogFolder(*chosen);

    const auto warn = [this](const std::string& text, const std::string& details = {}) {
        services().showMessage({this, windowTitle().toStdString(), text, MessageButtons::Ok,
                                MessageIcon::Warning, std::nullopt, details});
    };
    ProjectEntry entry;
    if (XmlParseError error; Failed(ReadProjectDescription(*chosen, &entry, &error))) {
        std::string detail;
        const std::string reason = LoadFailureReason(*this, error, &detail);
        // The reason is part of the message itself; the parser's English words go separately into
        // the details, and only when there are some.
        warn(FormatUserMessage(GetUserMessageText(kMessageCannotOpenProject), {*chosen, reason}),
             detail.empty() ? std::string()
                            : FormatUserMessage(GetUserMessageText(kMessageDetail), {detail}));
        return;
    }
    // A data file chosen directly, or another XML file, describes no project; without its data
    // file a project would open as nothing.
    if (entry.path == *chosen || entry.name.empty()) {
        warn(FormatUserMessage(GetUserMessageText(kMessageNotAProjectDescription), {*chosen}));
        return;
    }
    if (!FileExists(entry.path)) {
        warn(FormatUserMessage(GetUserMessageText(kMessageProjectDataMissing),
                               {*chosen, entry.path}));
        return;
    }

    // Copied first, because the entry is moved into the catalogue on the next line and its name
    // cannot be relied on afterwards.
    const std::string label = entry.name;
    catalogue.projects.push_back(std::move(entry));
    // The tree item carries kProjectItemBase plus this index, and the selection handler subtracts
    // the base again to find the entry. The entry must therefore be in the catalogue before its
    // item is selected, since the handler ignores an index without a project.
    const std::int32_t index = catalogue.ProjectCount() - 1;
    QTreeWidgetItem* item =
        projectTree().InsertTreeItemByPath(nullptr, label, kProjectItemBase + index);
    // The tree's selection handler closes the previous project and opens this one.
    if (item != nullptr && item->treeWidget() != nullptr)
        item->treeWidget()->setCurrentItem(item);
}

void CCaldenDlg::OnFileSaveAs() {
    // Also guards the ProjectAt call further down, which needs a valid current project.
    if (!catalogue.HasProject(catalogue.currentProject)) {
        services().showMessage({this,
                                windowTitle().toStdString(),
                                GetUserMessageText(kMessageNothingToSave),
                                MessageButtons::Ok,
                                MessageIcon::Information,
                                std::nullopt,
                                {}});
        return;
    }
    FileDialogRequest request;
    request.owner = this;
    request.filter = GetUserMessageText(kMessageProjectFilter);
    request.defaultExtension = GetUserMessageText(kMessageProjectExtension);
    request.initialFolder = fileDialogFolder();
    request.promptOverwrite = true;
    request.rejectReadOnly = true;
    request.describeReadOnly = [this](const std::string& file) {
        return FormatUserMessage(GetUserMessageText(kMessageFileWriteProtected), {file});
    };
    const std::optional<std::string> chosen = services().chooseFileToSave(request);
    if (!chosen)
        return;
    rememberFileDialogFolder(*chosen);

    // Both files take their paths from the chosen one by exchanging the extension, so they share
    // folder and base name whatever extension was typed.
    const std::string dataPath = ReplaceExtension(*chosen, kProjectDataExtension);
    // The name goes into the description file: one that the file cannot keep is refused before
    // anything is written.
    const std::string name = BaseName(dataPath);
    if (!IsStorableProjectName(name)) {
        services().showMessage(
            {this,
             windowTitle().toStdString(),
             FormatUserMessage(GetUserMessageText(kMessageProjectNameNotStorable), {name}),
             MessageButtons::Ok,
             MessageIcon::Warning,
             std::nullopt,
             {}});
        return;
    }

    // No return may stand between this and EndBusy. Failures are collected and shown after it, so
    // the message does not appear while the window is busy.
    BeginBusy();
    std::vector<std::string> notSaved;
    if (auto project = PlugInFrameInterface<IPlugInFrameProject>(plugInFrame())) {
        VARIANT_BOOL saved = VARIANT_FALSE;
        // The call can succeed and still report that nothing was saved, so both results are
        // tested.
        if (Failed(project->SaveProjectAs(dataPath, &saved)) || saved == VARIANT_FALSE)
            notSaved.push_back(dataPath);
    }

    // The entry only describes the saved files: the list, the tree and the open project stay
    // as they are.
    const ProjectEntry& open = ProjectAt(catalogue.currentProject);
    // The new description takes its name and path from the chosen file, and the device tag and
    // dialogs from the open project, because the device is the same.
    ProjectEntry saved;
    saved.name = name;
    saved.path = dataPath;
    saved.deviceTag = open.deviceTag;
    saved.offlineDlg = open.offlineDlg;
    saved.onlineDlg = open.onlineDlg;
    saved.classId = -1;
    const std::string descriptionPath = ReplaceExtension(dataPath, kProjectDescriptionExtension);
    // Tried even when the data file failed, so one message can list both files.
    if (Failed(WriteProjectDescription(saved, descriptionPath)))
        notSaved.push_back(descriptionPath);
    EndBusy();

    if (!notSaved.empty())
        services().showMessage({this,
                                windowTitle().toStdString(),
                                NotSavedText(GetUserMessageText(kMessageProjectNotSaved), notSaved),
                                MessageButtons::Ok,
                                MessageIcon::Warning,
                                std::nullopt,
                                {}});
}

} // namespace calden
