#include "localization/TranslationPath.h"
#include "mainwindow/CCaldenDlg.h"
#include "uitranslation/CAboutDlg.h"
#include "uitranslation/UserMessages.h"

namespace calden {

std::string& CCaldenDlg::helpFilePath() {
    return environment_.helpFilePath != nullptr ? *environment_.helpFilePath : ownHelpFilePath_;
}

std::unique_ptr<CAboutDlg> CCaldenDlg::makeAboutBox() {
    return std::make_unique<CAboutDlg>(
        translator, GetTranslationPath(settings(), DefaultTranslationDirectory()), this);
}

void CCaldenDlg::OnAbout() {
    const std::unique_ptr<CAboutDlg> box = makeAboutBox();
    box->exec();
}

void CCaldenDlg::OnHelpContents() {
    // The path in force now, relative paths taken from the current directory by the viewer.
    // The wait cursor is left alone while a device command already shows it.
    if (!view.busy)
        services().setCursor(CursorShape::Wait);
    const bool opened = services().openHelpFile(helpFilePath());
    if (!view.busy)
        services().setCursor(CursorShape::Arrow);
    if (!opened) {
        services().showMessage({this,
                                "Calden",
                                GetUserMessageText(kMessageHelpNotLaunched),
                                MessageButtons::Ok,
                                MessageIcon::Warning,
                                std::nullopt,
                                {}});
    }
}

} // namespace calden
