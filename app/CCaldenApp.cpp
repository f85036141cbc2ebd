#include "app/CCaldenApp.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include "app/CCaldenDlgAutoProxy.h"
#include "app/CCaldenModule.h"
#include "app/ExitWhenShown.h"
#include "app/LocalServer.h"
#include "app/RegistrationReport.h"
#include "app/ShownWindowReport.h"
#include "app/TerminationRequests.h"
#include "localization/TranslationPath.h"
#include "mainwindow/CCaldenDlg.h"

namespace calden {

namespace {

// Compatibility: a "HelpPath" longer than the 512-byte buffer of the first releases is ignored.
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

    const TranslationContext translations{settings_, services_, lock_,
                                          DefaultTranslationDirectory()};
    CCaldenModule module(classes_, translations);
    if (!module.RegisterClassObjects())
        return 1;
    // Every failure of the registration is told on standard error; a run that only registers
    // or unregisters then ends with 1, a normal start still shows its window.
    const RegistrationStep step = ChooseRegistrationStep(commandLine_);
    if (step != RegistrationStep::Keep) {
        const bool removing = step == RegistrationStep::Remove;
        const RegistrationFailures failures = removing ? UnregisterServer(settings_, serverPaths_)
                                                       : RegisterServer(settings_, serverPaths_);
        TellRegistrationFailures(failures, removing, classes_, settings_);
        if (EndsAfterRegistration(step))
            return failures.empty() ? 0 : 1;
    }

    // The classes for other processes. Started to serve an automation client, the program also
    // offers its application object, to that one client.
    CCaldenDlg* mainWindow = nullptr;
    std::vector<std::weak_ptr<CCaldenDlgAutoProxy>> proxies;
    std::function<std::shared_ptr<ComObject>()> makeApplication;
    if (commandLine_.embedding || commandLine_.automation) {
        makeApplication = [this, &mainWindow, &proxies] {
            auto proxy = std::make_shared<CCaldenDlgAutoProxy>(lock_, mainWindow);
            proxies.push_back(proxy);
            return std::shared_ptr<ComObject>(proxy);
        };
    }
    LocalServer server(sessionBus_ ? *sessionBus_ : QDBusConnection::sessionBus(), classes_,
                       translations, std::move(makeApplication));
    // Without a session bus the user still gets the program, only other programs cannot use it.
    if (!server.Start())
        std::fprintf(stderr, "calden: no session bus: other programs cannot reach this Calden.\n");
    else
        std::fputs(DescribeNameHolders(server.NameHolders()).c_str(), stderr);

    {
        CCaldenDlg window(
            {settings_, services_, classes_, std::move(plugInFrameFactory), &helpFilePath_});
        mainWindow = &window;
        std::optional<ExitWhenShown> exitWhenShown;
        if (ExitWhenShown::describe()) {
            exitWhenShown.emplace(window, [this, &window] {
                std::fputs(DescribeShownWindow(window, helpFilePath_).c_str(), stdout);
                std::fflush(stdout);
            });
        } else if (ExitWhenShown::requested()) {
            exitWhenShown.emplace(window);
        }
        window.OnInitDialog();
        // A request to end the program closes the window as its close button does.
        const TerminationRequests termination([&window] { window.close(); });
        window.Run();
        // Clients that still hold the application object no longer reach the window.
        for (const auto& held : proxies) {
            if (const auto proxy = held.lock())
                proxy->DetachWindow();
        }
        mainWindow = nullptr;
    }
    return 0;
}

} // namespace calden
