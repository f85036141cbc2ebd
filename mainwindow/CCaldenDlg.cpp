/*
 * Runs the main window: builds its controls, routes commands to their handlers, lays out the panes
 * and decides when a close takes effect. The constructor loads the data and creates the controls;
 * OnInitDialog() needs both when it adds the tool bar, applies the language, fills the tree and
 * shows the window. Menu items, tool bar buttons, tree selections and plug-in events go through
 * RunCommand(), which counts the commands in progress. Close requests meet in applyCloseRule(),
 * which postpones them by that count and view.busy until applyPendingClose() takes them up.
 */
#include "mainwindow/CCaldenDlg.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPalette>
#include <QScreen>
#include <QTranslator>
#include <QTreeWidget>

#include "device/CCallback.h"
#include "device/PlaceholderPlugInFrame.h"
#include "mainwindow/CDlgToolBar.h"
#include "mainwindow/CommandIds.h"
#include "mainwindow/MainMenu.h"
#include "projects/ProjectTree.h"
#include "uitranslation/UserMessages.h"

namespace calden {

namespace {

// A one-pixel line in one of the palette's frame colours.
QWidget* makeLine(QWidget* parent, QPalette::ColorRole role, int id) {
    auto* line = new QWidget(parent);
    line->setObjectName(QString::number(id));
    // A plain QWidget does not paint its Window colour without this, and the line would not show.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, parent->palette().color(role));
    line->setPalette(palette);
    return line;
}

} // namespace

// The body reads environment_ throughout, because the parameter has been moved from by then.
CCaldenDlg::CCaldenDlg(MainWindowEnvironment environment, QWidget* parent)
    : QDialog(parent), environment_(std::move(environment)) {
    setWindowTitle(QStringLiteral("Calden"));
    setWindowIcon(QIcon(QStringLiteral(":/calden/calden.svg")));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    // 534 x 252 dialog units at 8 points.
    resize(801, 410);

    xml.InitSchemaCache(environment_.settings, environment_.services);
    environment_.classes.createInstance(CLSID_TranslateObj, &translator);
    LoadCatalogue(environment_.settings, &catalogue);
    createControls();
}

CCaldenDlg::~CCaldenDlg() {
    // The application keeps only a plain pointer to the translator, so it is taken out before the
    // object goes.
    if (qtTranslation_)
        QCoreApplication::removeTranslator(qtTranslation_.get());
    // The default locale belongs to the whole process and is put back to what it was before this
    // window changed it.
    if (localeBefore_)
        QLocale::setDefault(*localeBefore_);
    // The plug-in frame closes its project while the window still exists.
    if (auto project = PlugInFrameInterface<IPlugInFrameProject>(plugInFrame_)) {
        // Set only around CloseProject(), so that code called back from it can tell this close
        // from others.
        view.closingProject = true;
        VARIANT_BOOL ok = VARIANT_FALSE;
        project->CloseProject(&ok);
        view.closingProject = false;
    }
    // The control may outlive the window and still report: its events then reach no one.
    if (auto listener = std::dynamic_pointer_cast<CCallback>(eventListener))
        listener->setWindow({});
    // Released in this order; the child widgets follow with the window.
    automationProxy_ = nullptr;
    translator.reset();
    catalogue.projectPath.clear();
    // The project tree holds a pointer to the catalogue and a reference to the tree widget, so it
    // goes before the catalogue's lists are cleared and while the widget still exists.
    projectTree_.reset();
    catalogue.classes.clear();
    catalogue.projects.clear();
    xml.schemaCache.reset();
    xml.schemaDirectory.reset();
}

void CCaldenDlg::createControls() {
    menu_ = std::make_unique<MainMenu>(this);
    for (QAction* action : menu_->bar()->findChildren<QAction*>()) {
        // toInt() gives 0 for an action without data, so 0 marks entries that carry no command and
        // cannot serve as a command number.
        if (const int command = action->data().toInt(); command != 0)
            connectCommand(action, command);
    }

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QString::number(IDC_PROJECT_TREE));
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        RunCommand([this, current] { OnTreeSelectionChanged(current); });
    });
    // The context passes functions instead of values, so the tree sees the language and translator
    // in force at each call, not those of this moment.
    projectTree_ = std::make_unique<ProjectTree>(
        *tree_,
        ProjectTree::Context{&catalogue, [this](std::int32_t id) { return GetUserMessageText(id); },
                             [this] { return language.currentLcid; },
                             [this] { return translator != nullptr; }});

    plugInFrame_ = environment_.plugInFrameFactory ? environment_.plugInFrameFactory(this)
                                                   : CreatePlaceholderPlugInFrame(this);
    // A factory may return a frame without a widget; the placeholder then takes its place, since
    // LayoutControls() uses the widget without testing it.
    if (plugInFrame_.widget == nullptr)
        plugInFrame_ = CreatePlaceholderPlugInFrame(this);
    plugInFrame_.widget->setObjectName(QString::number(IDC_PLUGINFRAME));

    banner_ = new QLabel(this);
    banner_->setObjectName(QString::number(IDC_STATIC_BANNER));
    banner_->setPixmap(QIcon(QStringLiteral(":/calden/banner.svg")).pixmap(kDefaultBannerSize));
    highlightLine_ = makeLine(this, QPalette::Light, IDC_HIGHLIGHT_LINE);
    shadowLine_ = makeLine(this, QPalette::Dark, IDC_SHADOW_LINE);
}

// Completes the window after construction. The order counts: the language is applied before the
// tree is filled, and the event listener is registered before the window is shown and a project
// selected.
void CCaldenDlg::OnInitDialog() {
    // The tool bar, and room for it.
    toolBar_ = new CDlgToolBar(this);
    for (QAction* button : toolBar_->actions()) {
        if (const int command = button->data().toInt(); command != 0)
            connectCommand(button, command);
    }
    // The window grows by the height of the tool bar, so the panes keep the room they had without
    // it.
    resize(width(), height() + toolBar_->sizeHint().height());

    // The language menu and the language of the last run.
    BuildLanguageMenu();
    // English stands if either the key or the value is missing.
    std::uint32_t storedLanguage = kLcidEnglish;
    RegistryKey user;
    if (environment_.settings.openKey(HKEY_CURRENT_USER, kProductKey, KeyAccess::Read, &user) ==
        RegStatus::Ok)
        storedLanguage = user.readDWord("CurrentLanguage").value_or(kLcidEnglish);
    ApplyLanguage(storedLanguage);

    // In the language applied: the tree is relabelled before it is shown (below).
    QTreeWidgetItem* const currentItem =
        projectTree_->FillProjectTree(ProjectTree::FillLabels::CurrentLanguage);

    if (xml.schemaDirectory && !xml.schemaDirectory->empty()) {
        if (auto frameView = PlugInFrameInterface<IPlugInFrameView>(plugInFrame_))
            frameView->SetSchemaPath(*xml.schemaDirectory);
    }

    if (auto frameView = PlugInFrameInterface<IPlugInFrameView>(plugInFrame_))
        frameView->ShowProjectWindow(VARIANT_FALSE);
    setChecked(ID_VIEW_PROJECTWINDOW, false);

    view.leftPaneVisible = true;
    banner_->setVisible(view.bannerShown);
    tree_->show();
    setChecked(ID_VIEW_DEVICEWINDOW, true);
    LayoutControls();

    toolBar_->show();
    setChecked(ID_VIEW_TOOLBAR, true);
    LayoutControls();

    if (auto frameView = PlugInFrameInterface<IPlugInFrameView>(plugInFrame_))
        frameView->ShowStatusBar(VARIANT_TRUE);
    setChecked(ID_VIEW_STATUSBAR, true);
    LayoutControls();

    // The event listener, held for the window's life.
    auto listener = std::make_shared<CCallback>();
    // RunCommand() calls its command before it returns, so capturing the string_view is enough. A
    // command put off until later would need its own copy of the text.
    listener->setWindow([this](std::string_view event) {
        RunCommand([this, event] { HandlePluginEvent(event); });
    });
    eventListener = listener;
    if (auto events = PlugInFrameInterface<IPlugInFrameEvents>(plugInFrame_))
        events->RegisterEventListener(eventListener);

    if (catalogue.currentProject >= 0)
        SetMeasuringState(kMeasuringUnavailable);

    // The current item is taken away here and set again once the window is shown. Qt emits
    // currentItemChanged only for a real change, so without this step setting the same item again
    // would not run OnTreeSelectionChanged().
    tree_->clearSelection();
    tree_->setCurrentItem(nullptr);
    projectTree_->RelabelProjectTree();
    // Without a window manager "maximised" means nothing: the window takes the screen's free
    // area first, with room for its frame, so that un-maximised its title bar is on the screen.
    if (const QScreen* display = screen()) {
        const QRect available = display->availableGeometry();
        setGeometry(NormalWindowGeometry(available, available.size(), kFrameAllowance));
    }
    showMaximized();
    LayoutControls();

    if (currentItem != nullptr)
        tree_->setCurrentItem(currentItem);
    UpdateDeviceCommands();
    tree_->setFocus();
}

// Places everything by hand, from the top down: menu bar, tool bar if shown, then the panes in
// what is left. It must be called after any change to the size or to the visibility of the tool
// bar or left pane.
void CCaldenDlg::LayoutControls() {
    const int menuHeight = menu_->bar()->sizeHint().height();
    menu_->bar()->setGeometry(0, 0, width(), menuHeight);
    int top = menuHeight;
    // isHidden() looks at the tool bar's own state. isVisible() would be false as long as the
    // window itself is not shown, and the layouts made during OnInitDialog() would leave no room
    // for the bar.
    if (toolBar_ != nullptr && !toolBar_->isHidden()) {
        const int toolBarHeight = toolBar_->sizeHint().height();
        toolBar_->setGeometry(0, top, width(), toolBarHeight);
        top += toolBarHeight;
    }
    // In a very low window the bars can take more than the whole height; the area then has height
    // 0, not a negative one.
    const QRect area(0, top, width(), std::max(0, height() - top));

    // Updates are held back so that the moves appear as one repaint. An invisible window has
    // nothing to hold back.
    const bool redraw = isVisible();
    if (redraw)
        setUpdatesEnabled(false);
    const MainWindowLayout layout =
        ComputeMainWindowLayout({area, view.leftPaneVisible, view.bannerShown,
                                 view.bannerShown ? banner_->size() : QSize()});
    if (layout.leftPane) {
        shadowLine_->setGeometry(layout.shadowLine);
        highlightLine_->setGeometry(layout.highlightLine);
        banner_->setGeometry(layout.banner);
        tree_->setGeometry(layout.tree);
    }
    plugInFrame_.widget->setGeometry(layout.plugInFrame);
    if (redraw) {
        setUpdatesEnabled(true);
        update();
    }
}

// Qt withholds the resize event of a window that is not visible yet, so the resize() in the
// constructor does not get here before the controls exist.
void CCaldenDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayoutControls();
}

void CCaldenDlg::keyPressEvent(QKeyEvent* event) {
    // F1, Ctrl+O and Ctrl+P are the shortcuts of their menu items (MainMenu).
    const bool enter =
        (event->key() == Qt::Key_Return && event->modifiers() == Qt::NoModifier) ||
        (event->key() == Qt::Key_Enter &&
         (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier));
    // Like Enter, Escape counts only without modifiers; other combinations are left to QDialog.
    const bool escape = event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
    if (!enter && !escape) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Keys typed inside the plug-in frame belong to it, as an embedded control keeps its own
    // keys; one it passed on ends nothing.
    const QWidget* focus = focusWidget();
    // The frame's own widget and any widget below it count as inside. Accepting the event stops it
    // from closing the window.
    if (focus != nullptr && plugInFrame_.widget != nullptr &&
        (focus == plugInFrame_.widget || plugInFrame_.widget->isAncestorOf(focus))) {
        event->accept();
        return;
    }
    if (enter)
        accept();
    else
        reject();
}

void CCaldenDlg::accept() {
    applyCloseRule(QDialog::Accepted);
}

// QDialog turns the closing of a visible window into reject(), so the title bar's button and
// close() arrive here as well as Escape.
void CCaldenDlg::reject() {
    applyCloseRule(QDialog::Rejected);
}

// A close request has one of three outcomes: it is kept for later, it hides the window, or it ends
// the dialog with `result`. While it is kept, a newer request replaces the older one.
void CCaldenDlg::applyCloseRule(int result) {
    // A device command or a project being opened must not be cut off in the middle (its
    // pauses and the control's calls let requests in); the close follows when it has ended.
    if (view.busy || runningCommands_ > 0) {
        pendingClose_ = result;
        return;
    }
    // With a proxy attached the window is only hidden. finished is not emitted, as done() is not
    // called, so the loop in Run() goes on.
    if (automationProxy_ != nullptr) {
        hiddenForAutomation_ = true;
        hide();
        return;
    }
    QDialog::done(result);
}

// One proxy is remembered at a time; attaching another replaces it, and the later detach of the
// first is then ignored.
void CCaldenDlg::AttachAutomationProxy(CCaldenDlgAutoProxy* proxy) {
    automationProxy_ = proxy;
}

void CCaldenDlg::DetachAutomationProxy(CCaldenDlgAutoProxy* proxy) {
    if (automationProxy_ != proxy)
        return;
    automationProxy_ = nullptr;
    // Nobody can show the window again: the program ends as the close asked.
    if (hiddenForAutomation_ && isHidden())
        applyCloseRule(QDialog::Rejected);
}

// Shows the window and waits for finished in a loop of its own. QDialog::exec() would also return
// when the window is hidden, and hiding it for automation must not end the run.
int CCaldenDlg::Run() {
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    setResult(0);
    show();
    loop.exec(QEventLoop::DialogExec);
    return result();
}

void CCaldenDlg::applyPendingClose() {
    if (view.busy || runningCommands_ > 0 || !pendingClose_)
        return;
    const int result = *pendingClose_;
    // Cleared before the rule is applied, as the rule may store a new pending close, which a later
    // reset would lose.
    pendingClose_.reset();
    applyCloseRule(result);
}

// Runs a command at once and holds back any close until it is over. Commands nest: if opening a
// file changes the tree selection, the count goes 1, 2, 1, 0, and only at 0 can a pending close
// take effect.
void CCaldenDlg::RunCommand(const std::function<void()>& command) {
    ++runningCommands_;
    try {
        command();
    } catch (const std::exception& error) {
        // A fault in one command must not take the program and the user's work with it. The
        // fault's own words are English: shown as technical details.
        services().showMessage(
            {this, windowTitle().toStdString(), GetUserMessageText(kMessageCommandFailed),
             MessageButtons::Ok, MessageIcon::Error, std::nullopt,
             FormatUserMessage(GetUserMessageText(kMessageDetail), {error.what()})});
    }
    // Lowered only after the message has been shown, so a close asked for during showMessage()
    // waits too.
    --runningCommands_;
    applyPendingClose();
}

void CCaldenDlg::connectCommand(QAction* action, int command) {
    // setChecked() does not emit triggered, so putting the check mark back cannot start the
    // command a second time.
    connect(action, &QAction::triggered, this, [this, action, command](bool checked) {
        // Qt has already toggled a checkable item; its check mark follows the command's own
        // rules instead, which read it as it was.
        if (action->isCheckable())
            action->setChecked(!checked);
        RunCommand([this, command] { OnCommand(command); });
    });
}

void CCaldenDlg::OnCommand(int command) {
    switch (command) {
    case ID_VIEW_PROJECTWINDOW:
    case ID_VIEW_DEVICEWINDOW:
    case ID_VIEW_TOOLBAR:
    case ID_VIEW_STATUSBAR:
        toggleViewCommand(command);
        break;
    case ID_APP_EXIT:
        // This runs inside RunCommand(), so the close is first stored as pending and carried out
        // when the count is back at 0.
        close();
        break;
    case ID_FILE_OPEN:
        OnFileOpen();
        break;
    case ID_FILE_SAVE_AS:
        OnFileSaveAs();
        break;
    case ID_FILE_PRINT:
        OnFilePrint();
        break;
    case ID_DEVICE_UPLOAD:
        OnLoadFromDevice();
        break;
    case ID_DEVICE_DOWNLOAD:
        OnStoreToDevice();
        break;
    case ID_DEVICE_MEASURING:
        OnMeasuring();
        break;
    case ID_DEVICE_OFFLINEDLG:
        OnOfflineDialog();
        break;
    case ID_APP_ABOUT:
        OnAbout();
        break;
    case ID_HELP_CONTENTS:
        OnHelpContents();
        break;
    default:
        // Language items share one range of numbers, both ends included. Any other unknown number
        // is ignored.
        if (command >= ID_LANGUAGE_FIRST && command <= ID_LANGUAGE_LAST)
            OnLanguageCommand(command);
        break;
    }
}

// Switches one part of the window on or off. The menu's check mark is the state it starts from, so
// the mark has to be kept in step wherever a part is shown or hidden.
void CCaldenDlg::toggleViewCommand(int command) {
    const bool on = !isChecked(command);
    switch (command) {
    case ID_VIEW_PROJECTWINDOW:
        if (auto frameView = PlugInFrameInterface<IPlugInFrameView>(plugInFrame_))
            frameView->ShowProjectWindow(ToVariantBool(on));
        break;
    case ID_VIEW_DEVICEWINDOW:
        view.leftPaneVisible = on;
        tree_->setVisible(on);
        // The banner returns with the left pane only if it is switched on itself.
        banner_->setVisible(on && view.bannerShown);
        break;
    case ID_VIEW_TOOLBAR:
        if (toolBar_ != nullptr)
            toolBar_->setVisible(on);
        break;
    case ID_VIEW_STATUSBAR:
        if (auto frameView = PlugInFrameInterface<IPlugInFrameView>(plugInFrame_))
            frameView->ShowStatusBar(ToVariantBool(on));
        break;
    default:
        return;
    }
    setChecked(command, on);
    // Only these two change the room of this window's own controls; the project window and status
    // bar are left to the plug-in frame.
    if (command == ID_VIEW_DEVICEWINDOW || command == ID_VIEW_TOOLBAR)
        LayoutControls();
}

// Changes the mark alone and runs no command; a command without a menu item is passed over.
void CCaldenDlg::setChecked(int command, bool checked) {
    if (QAction* item = menu_->action(command))
        item->setChecked(checked);
}

bool CCaldenDlg::isChecked(int command) const {
    const QAction* item = menu_->action(command);
    return item != nullptr && item->isChecked();
}

// Finds a control by its number. The window keeps ownership, and the tool bar is null until
// OnInitDialog() has created it.
QWidget* CCaldenDlg::control(int id) const {
    switch (id) {
    case IDC_PROJECT_TREE:
        return tree_;
    case IDC_PLUGINFRAME:
        return plugInFrame_.widget;
    case IDC_STATIC_BANNER:
        return banner_;
    case IDC_HIGHLIGHT_LINE:
        return highlightLine_;
    case IDC_SHADOW_LINE:
        return shadowLine_;
    case IDC_TOOLBAR:
        return toolBar_;
    default:
        return nullptr;
    }
}

QAction* CCaldenDlg::menuAction(int command) const {
    return menu_->action(command);
}

QAction* CCaldenDlg::toolBarButton(int command) const {
    return toolBar_ != nullptr ? toolBar_->button(command) : nullptr;
}

// at() throws for an index outside the list. A negative one is caught as well, because the cast
// turns -1 into the largest size_t. Inside a command, RunCommand() reports the exception.
const ProjectEntry& CCaldenDlg::ProjectAt(std::int32_t index) const {
    return catalogue.projects.at(static_cast<std::size_t>(index));
}

std::string CCaldenDlg::GetUserMessageText(std::int32_t id) const {
    // Without a translation service the built-in texts stand, rather than empty labels.
    std::string text;
    // Only a failed call brings in the built-in text; an empty text from a successful call is
    // returned as it is.
    if (Failed(GetUserMessage(translator.get(), id, &text)))
        return std::string(BuiltInUserMessage(id));
    return text;
}

} // namespace calden
