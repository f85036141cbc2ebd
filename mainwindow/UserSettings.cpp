// The values the window keeps in the user's settings, and telling the user when they are lost.

#include "mainwindow/CCaldenDlg.h"
#include "uitranslation/UserMessages.h"

namespace calden {

void CCaldenDlg::WriteUserSetting(const char* name, std::uint32_t value, KeyMissing missing) {
    RegistryKey key;
    RegStatus status =
        missing == KeyMissing::Create
            ? settings().createKey(HKEY_CURRENT_USER, kProductKey, &key)
            : settings().openKey(HKEY_CURRENT_USER, kProductKey, KeyAccess::Write, &key);
    if (status == RegStatus::Ok)
        status = key.setDWord(name, value);
    // A read-only or full settings folder, or a settings file that does not parse (which is
    // never overwritten): the choice would be gone at the next start without a word.
    const bool lost = status == RegStatus::AccessDenied || status == RegStatus::Damaged;
    if (!lost || settingsFailureShown_)
        return;
    settingsFailureShown_ = true;
    services().showMessage({this,
                            windowTitle().toStdString(),
                            FormatUserMessage(GetUserMessageText(kMessageSettingsNotSaved),
                                              {settings().locations().userFile}),
                            MessageButtons::Ok,
                            MessageIcon::Warning,
                            std::nullopt,
                            {}});
}

} // namespace calden
