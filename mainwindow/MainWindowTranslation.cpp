// Brings the main window's menus, controls, tooltips, caption, pictures and help file into the
// current language of the translation service.

#include <array>

#include <QAbstractButton>
#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

#include "localization/TranslationPath.h"
#include "mainwindow/CCaldenDlg.h"
#include "mainwindow/CDlgToolBar.h"
#include "mainwindow/CommandIds.h"
#include "mainwindow/MainMenu.h"
#include "projects/ProjectTree.h"
#include "xml/XmlHelpers.h"

namespace calden {

namespace {

// Paths for the main window's entries are this prefix with a suffix appended that starts with a
// slash, so it must not end in one.
const std::string kMainWindowPath = "localization/ActiveXList/ActiveX[@classname=\"MainWindow\"]";

// The tool bar tooltips a translation can replace, in the order they are looked up; their
// built-in texts are the tool bar's own.
struct ToolTipRow {
    // Key of the text in `language.toolTipTexts`, and the id the tool bar button holds in its
    // data.
    int command;
    const char* name;
};

constexpr std::array<ToolTipRow, 7> kToolBarTips = {{
    {ID_DEVICE_MEASURING, "ID_TB_MEASURING"},
    {ID_DEVICE_DOWNLOAD, "ID_TB_DOWNLOAD"},
    {ID_DEVICE_OFFLINEDLG, "ID_TB_OFFLINEDLG"},
    {ID_DEVICE_UPLOAD, "ID_TB_UPLOAD"},
    {ID_FILE_OPEN, "ID_FILE_OPEN"},
    {ID_FILE_SAVE_AS, "ID_FILE_SAVE_AS"},
    {ID_FILE_PRINT, "ID_FILE_PRINT"},
}};

// A control is looked up by `id` first and by `name` only when no entry carries that id.
struct ControlRow {
    int id;
    const char* name;
};

constexpr std::array<ControlRow, 1> kTranslatableControls = {
    {{IDC_PLUGINFRAME, "IDC_PLUGINFRAME1"}}};

// Tooltips hold 79 characters.
// Compatibility: translation files are written for tooltips of 79 characters.
constexpr std::size_t kToolTipLength = 79;

// Only an exact S_OK together with a set flag counts. A failed lookup reads as "no entry", so
// callers that need the error code must call HasEntry themselves.
bool exists(IZetFdtTranslation& translator, const std::string& path) {
    VARIANT_BOOL found = VARIANT_FALSE;
    return translator.HasEntry(path, &found) == S_OK && found != VARIANT_FALSE;
}

// The text of `textPath` when the item `path` exists and the text is not empty.
std::optional<std::string> itemText(IZetFdtTranslation& translator, const std::string& path,
                                    const std::string& textPath) {
    if (!exists(translator, path))
        return std::nullopt;
    std::string text;
    VARIANT_BOOL found = VARIANT_FALSE;
    if (translator.GetTranslatedText(textPath, &text, &found) != S_OK || found == VARIANT_FALSE ||
        text.empty())
        return std::nullopt;
    return text;
}

// The command of a menu item as the window system reports it: -1 for one that opens a
// sub-menu.
int commandOf(const QAction* item) {
    // The sub-menu test comes first, so an item that opens one reports -1 whatever else it
    // carries. The "command" property goes before data() because the language menu's items keep
    // their language id in data(), as MarkCurrentLanguage reads it.
    if (item->menu() != nullptr)
        return -1;
    const QVariant command = item->property("command");
    return command.isValid() ? command.toInt() : item->data().toInt();
}

} // namespace

// The lookups take no language, so the translation service must already be switched to `lcid`; the
// id itself only goes to the embedded control, the plug-in frame and the language menu. An id of 0
// changes nothing and still succeeds. Parts without an entry are skipped, and the results of the
// menu and control passes do not affect the returned value.
HRESULT CCaldenDlg::TranslateMainWindow(std::uint32_t lcid) {
    if (lcid == 0)
        return S_OK;
    if (!translator)
        return E_FAIL;
    IZetFdtTranslation& texts = *translator;
    const std::string& M = kMainWindowPath;

    TranslateMenu(mainMenu().bar(), "", M);
    TranslateControls(lcid, M);

    for (const ToolTipRow& row : kToolBarTips) {
        // The built-in text is put back first, so an icon the new language does not name loses the
        // previous language's tooltip instead of keeping it.
        language.toolTipTexts[row.command] = CDlgToolBar::BuiltInToolTip(row.command);
        std::string path;
        FormatString(&path, (M + "/Toolbar/Icon[@name = \"%s\"]").c_str(), row.name);
        if (auto text = itemText(texts, path, path + "/Text"))
            language.toolTipTexts[row.command] = *text;
    }
    if (toolBar() != nullptr) {
        for (QAction* button : toolBar()->actions()) {
            if (button->isSeparator())
                continue;
            // Going through ToolTipText applies the length limit; the map keeps the full text.
            const QString tip = QString::fromStdString(ToolTipText(button->data().toInt()));
            button->setToolTip(tip);
            // The button's text is its name for screen readers: the tooltip's words.
            button->setText(tip);
        }
    }

    if (auto caption = itemText(texts, M + "/Title", M + "/Title"))
        setWindowTitle(QString::fromStdString(*caption));

    // File names are appended to this directory as they stand, with no separator added between.
    const std::string directory = GetTranslationPath(settings(), DefaultTranslationDirectory());
    const std::string bannerItem = M + "/Control[@name = \"IDC_STATIC_BANNER\"]/Text";
    if (auto file = itemText(texts, bannerItem, bannerItem)) {
        const QPixmap picture(QString::fromStdString(directory + *file));
        // A picture that does not load hides the banner, and the flag keeps that decision for
        // later layout and visibility changes.
        view.bannerShown = !picture.isNull();
        if (view.bannerShown) {
            banner()->setPixmap(picture);
            banner()->resize(picture.size());
        }
        // A hidden left pane keeps its banner hidden until View, Device window shows it.
        banner()->setVisible(view.bannerShown && view.leftPaneVisible);
        // The banner's size or visibility may just have changed, so the layout follows both.
        LayoutControls();
    }

    const std::string iconItem = M + "/Control[@name = \"IDI_VARNELFRAME\"]/Text";
    if (auto file = itemText(texts, iconItem, iconItem)) {
        const QString path = QString::fromStdString(directory + *file);
        // A file that does not load gives the built-in icon back.
        setWindowIcon(QPixmap(path).isNull() ? QIcon(QStringLiteral(":/calden/calden.svg"))
                                             : QIcon(path));
    }

    // A name with a slash is taken as a path of its own and one without lies beside the
    // translation: "manual/de.html" stays as it is, while "de.html" gets the directory in front.
    if (auto help = itemText(texts, M + "/HelpFile", M + "/HelpFile"))
        helpFilePath() = help->find('/') != std::string::npos ? *help : directory + *help;

    NotifyLanguage(lcid);
    MarkCurrentLanguage(lcid);
    projectTree().RelabelProjectTree();
    return S_OK;
}

// Walks one menu and calls itself for each sub-menu. `positionPrefix` is the place of this menu,
// counted from 0 and joined by commas: the third item of the second top-level menu has the key
// "1,2". Separators count as places, so adding or removing one shifts the keys of the items behind
// it. A null menu is treated as empty.
HRESULT CCaldenDlg::TranslateMenu(QWidget* menu, const std::string& positionPrefix,
                                  const std::string& base) {
    if (!translator)
        return E_POINTER;
    IZetFdtTranslation& texts = *translator;
    const QList<QAction*> items = menu != nullptr ? menu->actions() : QList<QAction*>();
    for (qsizetype n = 0; n < items.size(); ++n) {
        QAction* item = items[n];
        // Read before the text is replaced: the name tried is the one on screen at the time of the
        // call.
        const std::string current =
            item->isSeparator() ? std::string() : item->text().toStdString();
        const std::string key =
            positionPrefix.empty() ? std::to_string(n) : positionPrefix + "," + std::to_string(n);

        // The first of the three entries that exists decides, even without a text.
        std::string byPosition, byName, byCommand;
        FormatString(&byPosition,
                     (base + "/Menu[@name = \"Main\"]/Menu[@position = \"%s\"]").c_str(), key);
        FormatString(&byName, (base + "/Menu[@name = \"%s\"]").c_str(), current);
        FormatString(&byCommand, (base + "/Menu[@resId = \"%d\"]").c_str(), commandOf(item));
        std::string text;
        VARIANT_BOOL found = VARIANT_FALSE;
        for (const std::string* path : {&byPosition, &byName, &byCommand}) {
            if (!exists(texts, *path))
                continue;
            // An error ends the work on this menu at once; items already handled keep their new
            // texts.
            const HRESULT hr = texts.GetTranslatedText(*path + "/Text", &text, &found);
            if (Failed(hr))
                return hr;
            break;
        }
        if (found != VARIANT_FALSE) {
            // A separator with an entry becomes a text item; state, command and sub-menu stay.
            item->setSeparator(false);
            item->setText(QString::fromStdString(text));
        }
        // The result is dropped, so an error inside a sub-menu stops that sub-menu only and its
        // siblings are still translated.
        if (QMenu* submenu = item->menu())
            TranslateMenu(submenu, key, base);
    }
    return S_OK;
}

// Each control takes the first route open to it: its own language event, an entry with its
// resource id, then an entry with its name. The returned value is that of the last step that set
// it.
HRESULT CCaldenDlg::TranslateControls(std::uint32_t lcid, const std::string& base) {
    if (!translator)
        return E_POINTER;
    HRESULT result = S_OK;
    for (const ControlRow& row : kTranslatableControls) {
        // An embedded control that translates itself is told the language.
        if (row.id == IDC_PLUGINFRAME) {
            std::shared_ptr<IZetFdtTranslationEvent> event;
            if (QueryInterface(plugInFrame().control, &event) == S_OK) {
                result = event->OnLanguageChanged(lcid);
                // The control has translated itself, so its entries are not looked up as well.
                continue;
            }
        }
        std::string path;
        FormatString(&path, (base + "/Control[@resId = \"%d\"]").c_str(), row.id);
        if (exists(*translator, path)) {
            result = TranslateControl(row.id, path);
            continue;
        }
        FormatString(&path, (base + "/Control[@name = \"%s\"]").c_str(), row.name);
        VARIANT_BOOL found = VARIANT_FALSE;
        // Called directly instead of through exists(), because the error code has to reach the
        // caller.
        result = translator->HasEntry(path, &found);
        if (result == S_OK && found != VARIANT_FALSE)
            result = TranslateControl(row.id, path);
    }
    return result;
}

// Applies the "/Text" and "/Tooltip" of one item. Unlike itemText, this accepts an empty text,
// which clears what the widget shows.
HRESULT CCaldenDlg::TranslateControl(int id, const std::string& itemPath) {
    if (!translator)
        return S_OK;
    const std::string directory = GetTranslationPath(settings(), DefaultTranslationDirectory());
    // A text equal to the item's own path is no text.
    const auto accepted = [&](const std::string& suffix) -> std::optional<std::string> {
        std::string text;
        VARIANT_BOOL found = VARIANT_FALSE;
        if (translator->GetTranslatedText(itemPath + suffix, &text, &found) != S_OK ||
            found == VARIANT_FALSE || text == itemPath)
            return std::nullopt;
        return text;
    };
    QWidget* widget = control(id);
    if (auto text = accepted("/Text"); text && widget != nullptr) {
        auto* label = qobject_cast<QLabel*>(widget);
        // What the label shows now decides how the text is read: with a picture in place it is a
        // file name, otherwise it is the wording.
        if (label != nullptr && !label->pixmap().isNull()) {
            const QPixmap picture(QString::fromStdString(directory + *text));
            // The old picture stays, and the tooltip below is not reached.
            if (picture.isNull())
                return E_FAIL;
            label->setPixmap(picture);
        } else if (label != nullptr) {
            label->setText(QString::fromStdString(*text));
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->setText(QString::fromStdString(*text));
        } else {
            widget->setWindowTitle(QString::fromStdString(*text));
        }
    }
    if (auto tip = accepted("/Tooltip")) {
        // Stored even when the control has no widget, so ToolTipText can still return it.
        language.toolTipTexts[id] = *tip;
        if (widget != nullptr)
            widget->setToolTip(QString::fromStdString(ToolTipText(id)));
    }
    return S_OK;
}

// Moves the check mark to the item whose data() equals `lcid`. Returns false when there is no such
// item, and then no command is remembered as checked.
bool CCaldenDlg::MarkCurrentLanguage(std::uint32_t lcid) {
    QMenu* const languages = mainMenu().languageMenu();
    if (languages == nullptr)
        return false;
    for (QAction* item : languages->actions()) {
        // The old mark goes before the new one is set, so choosing the same language again ends
        // with its item checked. A remembered command of 0 means that none is checked.
        if (language.checkedLanguageCommand != 0 &&
            commandOf(item) == language.checkedLanguageCommand)
            item->setChecked(false);
    }
    language.checkedLanguageCommand = 0;
    for (QAction* item : languages->actions()) {
        if (item->data().toUInt() == lcid) {
            language.checkedLanguageCommand = commandOf(item);
            item->setChecked(true);
            return true;
        }
    }
    return false;
}

std::string CCaldenDlg::ToolTipText(int id) const {
    const auto found = language.toolTipTexts.find(id);
    if (found == language.toolTipTexts.end())
        return {};
    // Cut after 79 characters: the UTF-8 text ends before the lead byte of the 80th.
    std::string text = found->second;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted: "ä" is two bytes,
        // but only the first adds to the count.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (++characters > kToolTipLength) {
            // With 80 times "ä" the 80th lead byte is at index 158, so 158 bytes remain, which are
            // 79 whole characters.
            text.resize(i);
            break;
        }
    }
    return text;
}

} // namespace calden
