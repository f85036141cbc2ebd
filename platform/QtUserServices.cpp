/*
 * Puts the user services on screen with Qt Widgets. The switch functions at the top translate
 * between the program's own button, icon and result types and those of QMessageBox, and
 * prepareDialog gives the open and the save dialog the same setup. Boxes and dialogs are built for
 * one call and run modally, so showMessage and the two choosers return only once the user has
 * answered. Two things outlast a call: whether the wait cursor is set, and the help window.
 */
#include "platform/QtUserServices.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include "platform/FileFilter.h"
#include "platform/HelpWindow.h"
#include "platform/LocaleFileColumns.h"

namespace calden {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QMessageBox::StandardButtons buttonsFor(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok:
        return QMessageBox::Ok;
    case MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    case MessageButtons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    }
    // Reached only by a value outside the enumerators; the box then still has a button to close it
    // with.
    return QMessageBox::Ok;
}

QMessageBox::Icon iconFor(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::None:
        return QMessageBox::NoIcon;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton buttonFor(MessageResult result) {
    switch (result) {
    case MessageResult::Ok:
        return QMessageBox::Ok;
    case MessageResult::Cancel:
        return QMessageBox::Cancel;
    case MessageResult::Yes:
        return QMessageBox::Yes;
    case MessageResult::No:
        return QMessageBox::No;
    case MessageResult::Retry:
        return QMessageBox::Retry;
    case MessageResult::Abort:
        return QMessageBox::Abort;
    case MessageResult::Ignore:
        return QMessageBox::Ignore;
    }
    return QMessageBox::NoButton;
}

// Takes an int because QMessageBox::exec() returns the pressed standard button as one. Ok has no
// case of its own and shares the default with every other value.
MessageResult resultFor(int button) {
    switch (button) {
    case QMessageBox::Cancel:
        return MessageResult::Cancel;
    case QMessageBox::Yes:
        return MessageResult::Yes;
    case QMessageBox::No:
        return MessageResult::No;
    case QMessageBox::Retry:
        return MessageResult::Retry;
    case QMessageBox::Abort:
        return MessageResult::Abort;
    case QMessageBox::Ignore:
        return MessageResult::Ignore;
    default:
        return MessageResult::Ok;
    }
}

// A dialog set up from the request; the caller chooses open or save mode.
void prepareDialog(QFileDialog& dialog, const FileDialogRequest& request) {
    // The dialog is the proxy's parent and deletes it, so nothing has to be kept here.
    dialog.setProxyModel(new LocaleFileColumns(&dialog));
    dialog.setNameFilter(QString::fromStdString(ToQtFileFilter(ParseFileFilter(request.filter))));
    dialog.setDefaultSuffix(toQString(request.defaultExtension));
    // The folder is set before the name: selecting a file by absolute path moves the dialog to
    // that file's folder, and the reverse order would undo this.
    if (!request.initialFolder.empty())
        dialog.setDirectory(toQString(request.initialFolder));
    // A name made only of wildcards is a filter hint; Qt shows filters on their own.
    if (!request.initialName.empty() && request.initialName.find('*') == std::string::npos)
        dialog.selectFile(toQString(request.initialName));
}

} // namespace

// Constructor and destructor are defined here because the header only declares HelpWindow, and
// destroying the unique_ptr needs the complete type.
QtUserServices::QtUserServices() = default;
QtUserServices::~QtUserServices() = default;

MessageResult QtUserServices::showMessage(const MessageRequest& request) {
    // Messages may break lines the way text files of other systems do.
    QString text = toQString(request.text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(iconFor(request.icon), toQString(request.caption), text,
                    buttonsFor(request.buttons), request.owner);
    // Without a default result the choice of the default button is left to Qt.
    if (request.defaultResult)
        box.setDefaultButton(buttonFor(*request.defaultResult));
    if (!request.details.empty())
        box.setDetailedText(toQString(request.details));
    return resultFor(box.exec());
}

std::optional<std::string> QtUserServices::chooseFileToOpen(const FileDialogRequest& request) {
    QFileDialog dialog(request.owner);
    prepareDialog(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile makes the dialog refuse names that do not exist; with AnyFile the returned path
    // may name no file yet.
    dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst().toStdString();
}

std::optional<std::string> QtUserServices::chooseFileToSave(const FileDialogRequest& request) {
    QFileDialog dialog(request.owner);
    prepareDialog(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The option is worded the other way round from the request, hence the negation.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.promptOverwrite);
    // The same dialog object runs again after a refusal, so the user continues from the earlier
    // choice instead of starting over. Cancelling leaves the loop and gives nothing.
    while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const QString chosen = dialog.selectedFiles().constFirst();
        const QFileInfo info(chosen);
        // A file that does not exist counts as not writable in QFileInfo, so without the exists()
        // test every new name would be refused.
        if (request.rejectReadOnly && info.exists() && !info.isWritable()) {
            QMessageBox::warning(&dialog, dialog.windowTitle(),
                                 request.describeReadOnly
                                     ? toQString(request.describeReadOnly(chosen.toStdString()))
                                     : QFileDialog::tr("%1 is write-protected.").arg(chosen));
            continue;
        }
        return chosen.toStdString();
    }
    return std::nullopt;
}

void QtUserServices::setCursor(CursorShape shape) {
    // Only the program's own wait cursor is set and taken back; cursors that others (the
    // plug-in frame, Qt's dialogs) put over it stay theirs.
    const bool wait = shape == CursorShape::Wait;
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. Two requests
    // for Wait followed by another shape push once and pop once.
    if (wait == waitCursorSet_)
        return;
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    waitCursorSet_ = wait;
}

void QtUserServices::pause(std::chrono::milliseconds duration) {
    // The window keeps painting and events of the plug-in frame keep arriving; the user's
    // input waits until the pause is over.
    QEventLoop loop;
    // The timer fires only once the loop below handles events, so even a pause of zero ends
    // properly. The loop is also the timer's context, so no quit can reach it after it is gone.
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool QtUserServices::openHelpFile(std::string_view path) {
    // One window for the whole run, made at the first request; its size and place stay.
    if (helpWindow_ == nullptr)
        helpWindow_ = std::make_unique<HelpWindow>();
    // The window is kept even when showFile reports failure, so helpWindow() is not null after the
    // first request.
    return helpWindow_->showFile(toQString(path));
}

} // namespace calden
