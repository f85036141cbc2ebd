#include "app/CCaldenApp.h"

#include "app/CCaldenModule.h"
#include "app/TerminationRequests.h"
#include "localization/TranslationPath.h"
#include "mainwindow/CCaldenDlg.h"

namespace calden {

namespace {

constexpr std::size_t kHelpPathBytes = 512;

} // namespace

CCaldenApp::CCaldenApp(SettingsStore& settings, UserServices& services, ServerPaths serverPaths)
    : settings_(settings), services_(services), serverPaths_(std::move(serverPaths)) {
    RegistryKey key;
    if (settings_.openKey(HKEY_LOCAL_MACHINE, kProductKey, KeyAccess::Read, &key) != RegStatus::Ok)
        return;
    if (auto path =
            key.readString("HelpPath", kHelpPathBytes, RegistryKey::StringTypes::PlainOrExpandable))
        helpFilePath_ = std::move(*path);
}

int CCaldenApp::InitInstance(const std::vector<std::string>& arguments,
                             PlugInFrameFactory plugInFrameFactory) {
    commandLine_ = CommandLine::Parse(arguments);

    CCaldenModule module(
        classes_, TranslationContext{settings_, services_, lock_, DefaultTranslationDirectory()});
    if (!module.RegisterClassObjects())
        return 1;
    // Registration failures are not reported: a start without write access still runs.
    switch (ChooseRegistrationStep(commandLine_)) {
    case RegistrationStep::Keep:
        break;
    case RegistrationStep::Remove:
        UnregisterServer(settings_, serverPaths_);
        return 0;
    case RegistrationStep::WriteAndEnd:
        RegisterServer(settings_, serverPaths_);
        return 0;
    case RegistrationStep::WriteAndRun:
        RegisterServer(settings_, serverPaths_);
        break;
    }

    {
        CCaldenDlg window(
            {settings_, services_, classes_, std::move(plugInFrameFactory), &helpFilePath_});
        window.OnInitDialog();
        // A request to end the program closes the window as its close button does.
        const TerminationRequests termination([&window] { window.close(); });
        window.Run();
    }
    return 0;
}

} // namespace calden
