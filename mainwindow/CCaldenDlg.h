#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QDialog>
#include <QLocale>

#include "device/DeviceState.h"
#include "device/PlugInFrame.h"
#include "localization/TranslationInterfaces.h"
#include "mainwindow/MainWindowLayout.h"
#include "platform/ClassObjects.h"
#include "platform/Registry.h"
#include "platform/UserServices.h"
#include "projects/Catalogue.h"
#include "xml/XmlHandler.h"

class QLabel;
class QMenu;
class QTranslator;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace calden {

class CDlgToolBar;
class MainMenu;
class ProjectTree;
class CCaldenDlgAutoProxy;

// What the main window uses of the application; the application owns all of it.
struct MainWindowEnvironment {
    SettingsStore& settings;
    UserServices& services;
    ClassObjectTable& classes;
    PlugInFrameFactory plugInFrameFactory;
    // The application's help file path, which a translation may replace; none in tests that
    // do not need it.
    std::string* helpFilePath = nullptr;
};

// How the window is shown and what it is doing.
struct ViewState {
    bool busy = false;            // a long operation runs; the cursor is the wait cursor
    bool closingProject = false;  // the window itself asks the plug-in frame to close its project
    bool leftPaneVisible = false; // the banner and the project tree are shown
    bool bannerShown = false;     // a banner picture was loaded
};

// The language of the window and the texts that follow it.
struct LanguageState {
    std::uint32_t currentLcid = kLcidEnglish; // the language applied last
    int checkedLanguageCommand = 0;           // the language item with the check mark; 0: none
    // The tooltip of each tool bar command or control identifier; none before the first pass.
    std::map<int, std::string> toolTipTexts;
};

// The one window of the program: menu, tool bar, the left pane with banner and project tree,
// and the plug-in frame that hosts the device DTMs. It holds the application's run-time state.
class CCaldenDlg : public QDialog {
    Q_OBJECT
public:
    // Loads the schema cache, creates the window's translation service and loads the catalogue.
    CCaldenDlg(MainWindowEnvironment environment, QWidget* parent = nullptr);
    ~CCaldenDlg() override;

    // The window's initialisation, before it is run: tool bar, tree, plug-in frame set-up,
    // maximised display and the current project.
    void OnInitDialog();

    // Shows the window and runs the program's event loop until the window ends (done). Unlike
    // exec(), hiding the window does not end the loop: a window held by an automation client
    // is hidden by the close rule and keeps the program running.
    int Run();

    // The close rule: while an automation client holds the window it is only hidden. A close
    // asked for while a command runs waits until the command has ended.
    void accept() override;
    void reject() override;

    // An automation client holds the window (CCaldenDlgAutoProxy) or lets it go. A window the
    // close rule hid while it was held ends when the client lets go.
    void AttachAutomationProxy(CCaldenDlgAutoProxy* proxy);
    void DetachAutomationProxy(CCaldenDlgAutoProxy* proxy);
    CCaldenDlgAutoProxy* automationProxy() const { return automationProxy_; }

    void OnCommand(int command);
    // Runs a command of the user or the tree: no exception leaves it, and a close requested
    // meanwhile is applied once the outermost command has ended.
    void RunCommand(const std::function<void()>& command);
    void LayoutControls();

    QWidget* control(int id) const;
    QAction* menuAction(int command) const;
    QAction* toolBarButton(int command) const;
    CDlgToolBar* toolBar() const { return toolBar_; }
    ProjectTree& projectTree() const { return *projectTree_; }
    MainMenu& mainMenu() const { return *menu_; }
    QLabel* banner() const { return banner_; }
    const PlugInFrame& plugInFrame() const { return plugInFrame_; }

    // A project of the catalogue by its index, which must be below the count.
    const ProjectEntry& ProjectAt(std::int32_t index) const;
    std::string GetUserMessageText(std::int32_t id) const;

    // Project selection (ProjectSelection.cpp).
    void OnTreeSelectionChanged(QTreeWidgetItem* item);
    void UpdateDeviceCommands();
    // Tells the plug-in frame the language ("SetLanguage").
    void NotifyLanguage(std::uint32_t lcid);

    // Project files and printing (ProjectFileCommands.cpp, ProjectPrinting.cpp).
    void OnFileOpen();
    void OnFileSaveAs();
    void OnFilePrint();

    // The user's settings the window writes (UserSettings.cpp): the value is written to the
    // product key of the user hive (created when missing, or skipped). A write
    // that fails is told to the user, once per run.
    enum class KeyMissing { Create, Skip };
    void WriteUserSetting(const char* name, std::uint32_t value, KeyMissing missing);

    // Languages (Languages.cpp).
    void BuildLanguageMenu();
    HRESULT ApplyLanguage(std::uint32_t lcid);
    void OnLanguageCommand(int command);

    // The main window translation (MainWindowTranslation.cpp).
    HRESULT TranslateMainWindow(std::uint32_t lcid);
    // `menu` is the menu bar or a menu: what holds the items.
    HRESULT TranslateMenu(QWidget* menu, const std::string& positionPrefix,
                          const std::string& base);
    HRESULT TranslateControls(std::uint32_t lcid, const std::string& base);
    HRESULT TranslateControl(int id, const std::string& itemPath);
    bool MarkCurrentLanguage(std::uint32_t lcid);
    // The tooltip of a tool bar button or control; empty for none.
    std::string ToolTipText(int id) const;

    // About box and help (AboutAndHelp.cpp).
    void OnAbout();
    std::unique_ptr<class CAboutDlg> makeAboutBox(); // the box OnAbout shows modally
    void OnHelpContents();
    std::string& helpFilePath();

    // Events of the plug-in frame and the device state (PluginEvents.cpp).
    void HandlePluginEvent(std::string_view eventXml);
    void SetMeasuringState(int state);
    enum class DeviceDialog { Offline, Online };
    bool OpenDeviceDialog(DeviceDialog which);

    // Device commands (DeviceCommands.cpp).
    void BeginBusy();
    void EndBusy();
    void TransferWithDevice(const char* command);
    void OnLoadFromDevice();
    void OnStoreToDevice();
    void OnMeasuring();
    void OnOfflineDialog();

    static constexpr int kMeasuringUnavailable = DeviceState::kMeasuringUnavailable;
    static constexpr int kMeasuringReady = DeviceState::kMeasuringReady;
    static constexpr int kMeasuringOpen = DeviceState::kMeasuringOpen;

    // Run-time state shared by the window's operations. Tests read it; only the window's
    // operations write it.
    Catalogue catalogue; // the projects and their classes, and the open project
    ViewState view;
    LanguageState language;
    std::shared_ptr<IZetFdtTranslation> translator;
    DeviceState device;  // what the plug-in frame's events said of the open project's device
    CXMLHandlerImpl xml; // parse errors, and the schema cache with its directory
    std::shared_ptr<ComObject> eventListener; // the CCallback registered with the plug-in frame

    UserServices& services() const { return environment_.services; }
    SettingsStore& settings() const { return environment_.settings; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createControls();
    // Menu items and tool bar buttons run their command through RunCommand.
    void connectCommand(QAction* action, int command);
    void applyCloseRule(int result);
    void applyPendingClose();
    // Where a file dialog starts: the last folder used, else the project folder.
    std::string fileDialogFolder() const;
    void rememberFileDialogFolder(const std::string& chosenFile);
    // Every enable, picture and check mark of the device commands is written here, from
    // `device`: the transfer commands (load, store, offline dialog), or Measuring with Open
    // and Save as.
    enum class DeviceCommands { Transfers, Measuring };
    void showDeviceCommands(DeviceCommands which);
    void toggleViewCommand(int command);
    void setChecked(int command, bool checked);
    bool isChecked(int command) const;

    // Qt's own dialogs (file dialogs, message box buttons) in the chosen language, which is also
    // the application's locale: dates, sizes and numbers in Qt's dialogs are written as it
    // writes them.
    void applyQtTranslation(std::uint32_t lcid);

    MainWindowEnvironment environment_;
    std::string ownHelpFilePath_ = kDefaultHelpFile;
    std::map<std::uint32_t, std::string> languageCodes_; // from the master's language list
    std::unique_ptr<QTranslator> qtTranslation_;
    // The application's locale before the first language applied; given back when the window
    // goes, as its translator is.
    std::optional<QLocale> localeBefore_;
    std::unique_ptr<MainMenu> menu_; // its menu bar is a child of the window
    CDlgToolBar* toolBar_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QLabel* banner_ = nullptr;
    QWidget* highlightLine_ = nullptr;
    QWidget* shadowLine_ = nullptr;
    PlugInFrame plugInFrame_;
    std::unique_ptr<ProjectTree> projectTree_;
    int runningCommands_ = 0;
    std::optional<int> pendingClose_; // the result of a close that waits for a command
    CCaldenDlgAutoProxy* automationProxy_ = nullptr; // set while an automation client holds us
    bool hiddenForAutomation_ = false;
    bool treeHadFocus_ = false; // the tree had the focus when a busy phase began
    std::string lastFileFolder_;
    bool settingsFailureShown_ = false;
};

} // namespace calden
