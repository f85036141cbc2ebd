// Every message the program builds from parts (a device's refusal, a file that cannot be read
// or written, the warnings of File > Open and Save as), driven through the code that shows it,
// in German and in French: what the user sees must be the language file's own pattern filled
// in, and no English sentence of the program may be left in it.

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "dtmui/OnlineValuesDialog.h"
#include "mainwindow/CommandIds.h"
#include "mainwindow/MainMenu.h"
#include "projects/ProjectFiles.h"
#include "support/MainWindowFixture.h"
#include "support/ReadOnlyDirectory.h"
#include "support/TranslationSetup.h"
#include "xml/XmlDocument.h"

namespace calden::pluginframe {
namespace {

using std::chrono::milliseconds;
using ::testing::Contains;

// The items of one translation file, read straight from the file rather than through the
// program's look-up.
class LanguageFile {
public:
    explicit LanguageFile(const std::string& code) {
        EXPECT_TRUE(
            document_.load(CALDEN_SOURCE_DIR "/Translation/TranslationFile_" + code + ".xml"));
    }

    std::string userMessage(int resId) const {
        return text("localization/UserMessages/Message[@resId=\"" + std::to_string(resId) +
                    "\"]/locale");
    }
    std::string dtmMessage(const std::string& id) const {
        return text("localization/DTM/MessageList/Message[@id='" + id + "']/locale");
    }
    std::string dtmName(const std::string& id) const {
        return text("localization/DTM/ParameterList/Parameter[@id='" + id + "']/locale");
    }
    // Every message pattern of the file.
    std::vector<std::string> patterns() const {
        std::vector<std::string> all;
        XmlNodeList nodes;
        document_.selectNodes("localization/UserMessages/Message/locale | "
                              "localization/DTM/MessageList/Message/locale",
                              &nodes);
        for (std::size_t i = 0; i < nodes.length(); ++i)
            all.push_back(nodes.item(i).text());
        return all;
    }

private:
    std::string text(const std::string& path) const {
        XmlNode node;
        document_.selectSingleNode(path, &node);
        if (node.isNull()) {
            ADD_FAILURE() << "the language file lacks " << path;
            return "<missing>";
        }
        return node.text();
    }

    XmlDocument document_;
};

// A pattern with its markers filled: "%s" takes the next value, "%1" ... "%9" the value of
// that number.
std::string fill(const std::string& pattern, const std::vector<std::string>& values) {
    std::string text;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char marker = i + 1 < pattern.size() && pattern[i] == '%' ? pattern[i + 1] : '\0';
        if (marker == 's' && next < values.size()) {
            text += values[next++];
            ++i;
        } else if (marker >= '1' && marker <= '9' &&
                   static_cast<std::size_t>(marker - '1') < values.size()) {
            text += values[static_cast<std::size_t>(marker - '1')];
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

// The English of the program's messages: the fixed parts of every master pattern that say
// something (a word or more), leaving out those the language file uses itself.
std::vector<std::string> englishOnlyParts(const LanguageFile& language) {
    std::string translated;
    for (const std::string& pattern : language.patterns())
        translated += pattern + "\n";
    std::vector<std::string> parts;
    for (const std::string& pattern : LanguageFile("en").patterns()) {
        std::string part;
        const auto keep = [&] {
            const auto first = part.find_first_not_of(" .:()\"");
            const auto last = part.find_last_not_of(" .:()\"");
            const std::string core =
                first == std::string::npos ? "" : part.substr(first, last - first + 1);
            if (core.size() >= 4 && translated.find(core) == std::string::npos)
                parts.push_back(core);
            part.clear();
        };
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] != '%') {
                keep();
                ++i;
            } else {
                part += pattern[i];
            }
        }
        keep();
    }
    return parts;
}

// `text` with every mention of the checkout's folder taken out.
std::string withoutCheckoutPath(std::string text) {
    const std::string checkout = CALDEN_SOURCE_DIR;
    for (std::size_t at = text.find(checkout); at != std::string::npos; at = text.find(checkout))
        text.erase(at, checkout.size());
    return text;
}

// One case's world: the main window (with the scripted plug-in frame) or the plug-in frame
// control alone, each made on first use in the language of the case, and everything they show.
class Scene {
public:
    Scene(std::uint32_t lcid, std::string languageName)
        : lcid_(lcid), languageName_(std::move(languageName)) {}

    // The main window, the language chosen from its menu.
    CCaldenDlg& window() {
        if (!window_) {
            window_ = std::make_unique<Window>();
            window_->window = window_->fixture.makeWindow();
            for (QAction* action : window_->window->mainMenu().languageMenu()->actions()) {
                if (action->text().toStdString() == languageName_)
                    action->trigger();
            }
            EXPECT_EQ(window_->window->language.currentLcid, lcid_);
            window_->fixture.setup.services.messages.clear();
        }
        return *window_->window;
    }
    calden::test::RecordingUserServices& windowServices() {
        window();
        return window_->fixture.setup.services;
    }
    // Opens project `index` of the demo catalogue as a click in the tree does.
    void selectProject(std::int32_t index) {
        calden::test::selectItem(window(), kProjectItemBase + index);
        windowServices().messages.clear();
    }

    // The control alone on the manual clock, over a plant that keeps its devices in `store`
    // (none: in memory).
    PlugInFrameControl& control(const std::string& store = {}) {
        if (!control_) {
            control_ = std::make_unique<Control>();
            control_->host.plant = SimulatedPlant(calden::test::ShippedDeviceTypes(), store);
            control_->translations.setTranslationPath(CALDEN_SOURCE_DIR "/Translation/");
            RegisterTranslateObjClass(control_->host.classes, control_->translations.context());
            control_->control =
                PlugInFrameControl::Create(control_->host.services(), &control_->parent);
            QObject::connect(control_->control->widget()->statusBar(), &QStatusBar::messageChanged,
                             &control_->parent, [this](const QString& text) {
                                 if (!text.isEmpty())
                                     control_->statusMessages.push_back(text.toStdString());
                             });
            VARIANT_BOOL ok = VARIANT_FALSE;
            control_->control->ExecuteCommand("SetLanguage", lcid_, 0, &ok);
            EXPECT_EQ(ok, VARIANT_TRUE);
        }
        return *control_->control;
    }
    test::ControlHost& host() {
        control();
        return control_->host;
    }
    bool call(HRESULT (PlugInFrameControl::*method)(std::string_view, VARIANT_BOOL*),
              const std::string& argument) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        EXPECT_EQ((control().*method)(argument, &ok), S_OK);
        return ok == VARIANT_TRUE;
    }
    bool command(std::string_view name, const std::string& tag) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        control().ExecuteCommand(name, tag, 0, &ok);
        return ok == VARIANT_TRUE;
    }
    // Opens `file` with the control, connects its device `tag` and starts storing its offline
    // set in the device.
    // Stores the project's set, with `edit` made first (a set the device holds already is not
    // written).
    void startDownload(const std::string& file, const std::string& tag,
                       const std::optional<DeviceParameter>& edit = std::nullopt) {
        ASSERT_TRUE(call(&PlugInFrameControl::OpenProject, file));
        VARIANT_BOOL ok = VARIANT_FALSE;
        control().ExecuteFunction(tag, "Connect", &ok);
        host().scheduler.advance(milliseconds{5000});
        ASSERT_TRUE(control().dtm(tag)->online());
        if (edit)
            control().dtm(tag)->setParameter(edit->name, edit->value);
        ASSERT_TRUE(command("Download", tag));
    }
    // Opens the demo project of `tag`, connects it and opens its online dialog.
    OnlineValuesDialog& openOnline(const std::string& tag) {
        EXPECT_TRUE(call(&PlugInFrameControl::OpenProject, host().project(tag + ".pfr")));
        VARIANT_BOOL ok = VARIANT_FALSE;
        control().ExecuteFunction(tag, "Connect", &ok);
        host().scheduler.advance(milliseconds{5000});
        control().ExecuteFunction(tag, PlugInFrameControl::kOnlineDialog, &ok);
        auto* page =
            qobject_cast<OnlineValuesDialog*>(control().widget()->dialogs()->currentWidget());
        EXPECT_NE(page, nullptr);
        return *page;
    }

    // Files the main window's cases choose.
    calden::test::TemporaryDirectory files;
    // Texts the case read from a request, e.g. the save dialog's read-only warning.
    std::vector<std::string> asked;

    // Everything the user was shown: message boxes, the control's status bar, and what the
    // case asked for.
    std::vector<std::string> shown() const {
        std::vector<std::string> texts = asked;
        const auto addMessages = [&](const calden::test::RecordingUserServices& services) {
            for (const MessageRequest& message : services.messages)
                texts.push_back(message.text);
        };
        if (window_)
            addMessages(window_->fixture.setup.services);
        if (control_) {
            addMessages(control_->host.user);
            texts.insert(texts.end(), control_->statusMessages.begin(),
                         control_->statusMessages.end());
        }
        return texts;
    }

private:
    struct Window {
        calden::test::MainWindowFixture fixture;
        std::unique_ptr<CCaldenDlg> window;
    };
    struct Control {
        test::ControlHost host;
        calden::test::TranslationSetup translations;
        QWidget parent;
        std::shared_ptr<PlugInFrameControl> control;
        std::vector<std::string> statusMessages;
    };

    std::uint32_t lcid_;
    std::string languageName_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Control> control_;

public:
    // A folder the case made read-only; let go first, so that everything can be removed.
    std::unique_ptr<calden::test::ReadOnlyDirectory> locked;
};

// A project file with one pressure transmitter PT-9 holding `parameters` (Parameter elements).
std::string writeProject(Scene& scene, const std::string& name, const std::string& parameters) {
    return scene.host().directory.write(
        "projects/" + name,
        R"(<PlugInFrameProject version="1"><Device tag="PT-9" type="PressureTransmitter" )"
        R"(address="9">)" +
            parameters + "</Device></PlugInFrameProject>");
}

struct Case {
    const char* name;
    // Does what shows the message; gives the texts that must be among those shown.
    std::function<std::vector<std::string>(Scene&, const LanguageFile&)> run;
};

// The device refuses PT-9's offline set for the reason `refusal` builds.
Case refusal(const char* name, const char* parameters,
             std::function<std::string(const LanguageFile&)> reason) {
    return {name, [=](Scene& scene, const LanguageFile& t) -> std::vector<std::string> {
                const std::string file = writeProject(scene, "Refused.pfr", parameters);
                scene.startDownload(file, "PT-9");
                scene.host().scheduler.advance(milliseconds{5000});
                return {fill(t.dtmMessage("DownloadRefused"), {"PT-9", reason(t)})};
            }};
}

// The control's File > Open of a file holding `content` (none: no file).
Case projectNotLoaded(const char* name, const char* content,
                      std::function<std::string(const LanguageFile&, const std::string&)> reason) {
    return {name, [=](Scene& scene, const LanguageFile& t) -> std::vector<std::string> {
                const std::string file = content != nullptr
                                             ? scene.host().directory.write("Broken.pfr", content)
                                             : scene.host().directory.file("Missing.pfr");
                EXPECT_FALSE(scene.call(&PlugInFrameControl::OpenProject, file));
                return {fill(t.dtmMessage("ProjectNotLoaded"), {file, reason(t, file)})};
            }};
}

// The control saves the open demo project PT-101 as `target`, which it cannot write.
Case projectNotSaved(const char* name, std::function<std::string(Scene&)> prepareTarget,
                     std::function<std::string(const LanguageFile&)> reason) {
    return {name, [=](Scene& scene, const LanguageFile& t) -> std::vector<std::string> {
                EXPECT_TRUE(scene.call(&PlugInFrameControl::OpenProject,
                                       scene.host().project("PT-101.pfr")));
                const std::string target = prepareTarget(scene);
                if (target.empty())
                    return {};
                EXPECT_FALSE(scene.call(&PlugInFrameControl::SaveProjectAs, target));
                return {fill(t.dtmMessage("ProjectNotSaved"), {target, reason(t)})};
            }};
}

// The window's File > Open of the file `write` makes.
Case openWarning(const char* name, std::function<std::string(Scene&)> write,
                 std::function<std::string(const LanguageFile&, const std::string&)> message) {
    return {name, [=](Scene& scene, const LanguageFile& t) -> std::vector<std::string> {
                const std::string file = write(scene);
                scene.windowServices().openAnswers.push_back(file);
                scene.window().menuAction(ID_FILE_OPEN)->trigger();
                return {message(t, file)};
            }};
}

// The window's File > Save as of the open demo project PT-101 into `target`.
Case saveAsWarning(const char* name, std::function<std::string(Scene&)> target,
                   std::function<std::string(const LanguageFile&, const std::string&)> message) {
    return {name, [=](Scene& scene, const LanguageFile& t) -> std::vector<std::string> {
                scene.selectProject(0);
                const std::string file = target(scene);
                scene.windowServices().saveAnswers.push_back(file);
                scene.window().menuAction(ID_FILE_SAVE_AS)->trigger();
                return {message(t, file)};
            }};
}

std::vector<Case> allCases() {
    using T = const LanguageFile&;
    const auto dtm = [](T t, const char* id, std::vector<std::string> values = {}) {
        return fill(t.dtmMessage(id), values);
    };
    const auto user = [](T t, int resId, std::vector<std::string> values = {}) {
        return fill(t.userMessage(resId), values);
    };
    return {
        // The device's refusals.
        refusal("range upside down",
                R"(<Parameter name="RangeLower" value="20"/><Parameter name="RangeUpper" )"
                R"(value="10"/>)",
                [=](T t) { return dtm(t, "RangeOrder"); }),
        refusal("unknown parameter", R"(<Parameter name="Colour" value="red"/>)",
                [=](T t) { return dtm(t, "UnknownParameter", {"Colour"}); }),
        refusal("not a valid value", R"(<Parameter name="RangeUpper" value="ten"/>)",
                [=](T t) {
                    return dtm(t, "InvalidParameterValue", {"ten", t.dtmName("RangeUpper")});
                }),
        {"refused while the project closes",
         [=](Scene& scene, T t) -> std::vector<std::string> {
             const std::string file =
                 writeProject(scene, "Odd.pfr", R"(<Parameter name="Colour" value="red"/>)");
             scene.startDownload(file, "PT-9");
             VARIANT_BOOL ok = VARIANT_FALSE;
             scene.control().CloseProject(&ok);
             return {dtm(t, "DownloadRefusedOnClose",
                         {"PT-9", dtm(t, "UnknownParameter", {"Colour"})})};
         }},
        {"plant store not written",
         [=](Scene& scene, T t) -> std::vector<std::string> {
             // The store's folder cannot be made: a file stands in its place.
             calden::test::TemporaryDirectory directory;
             const std::string store = directory.write("taken", "") + "/plant.xml";
             scene.control(store);
             scene.startDownload(scene.host().project("PT-101.pfr"), "PT-101",
                                 DeviceParameter{"RangeUpper", "12"});
             scene.host().scheduler.advance(milliseconds{5000});
             return {dtm(t, "PlantNotWritten", {store})};
         }},

        // The online dialog's export and the question before a loop test.
        {"trend not exported",
         [=](Scene& scene, T t) -> std::vector<std::string> {
             const OnlineValuesDialog& dialog = scene.openOnline("PT-101");
             const std::string file = scene.host().directory.file("missing/trend.csv");
             scene.host().user.saveAnswers = {file};
             QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("exportTrend")),
                               Qt::LeftButton);
             return {dtm(t, "TrendNotExported", {"PT-101", file, dtm(t, "FolderMissing")})};
         }},
        {"loop test to confirm",
         [=](Scene& scene, T t) -> std::vector<std::string> {
             const OnlineValuesDialog& dialog = scene.openOnline("PT-101");
             auto* current = dialog.findChild<QLineEdit*>(QStringLiteral("loopCurrent"));
             current->selectAll();
             QTest::keyClicks(current, QStringLiteral("12,5"));
             scene.host().user.messageAnswers = {MessageResult::No};
             QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("startLoopTest")),
                               Qt::LeftButton);
             return {dtm(t, "ConfirmLoopTest", {"PT-101", "12,5"})};
         }},
        {"a device with a sensor fault connects",
         [=](Scene& scene, T t) -> std::vector<std::string> {
             EXPECT_TRUE(
                 scene.call(&PlugInFrameControl::OpenProject, scene.host().project("PT-101.pfr")));
             scene.host().plant.find("PT-101")->diagnostics.sensorFault = true;
             VARIANT_BOOL ok = VARIANT_FALSE;
             scene.control().ExecuteFunction("PT-101", "Connect", &ok);
             scene.host().scheduler.advance(milliseconds{5000});
             return {dtm(t, "ConnectedWithCondition", {"PT-101", t.dtmName("SensorFault")})};
         }},

        // The control's project data files.
        projectNotLoaded("data file missing", nullptr,
                         [=](T t, const std::string&) { return dtm(t, "FileNotReadable"); }),
        projectNotLoaded("data file not XML", "device list",
                         [=](T t, const std::string&) {
                             // The parser's English goes to the log, not to the user.
                             return dtm(t, "NotValidXmlAt", {"1", "1"});
                         }),
        projectNotLoaded("another XML document", "<Project name=\"x\"/>",
                         [=](T t, const std::string&) { return dtm(t, "NotAProjectFile"); }),
        projectNotLoaded("device without tag",
                         "<PlugInFrameProject><Device address=\"1\"/></PlugInFrameProject>",
                         [=](T t, const std::string&) {
                             return dtm(t, "InvalidDeviceEntry", {"0", "126"});
                         }),
        projectNotSaved(
            "data file's folder missing",
            [](Scene& scene) { return scene.host().directory.file("missing/Pump.pfr"); },
            [=](T t) { return dtm(t, "FolderMissing"); }),
        projectNotSaved(
            "a folder where the data file goes",
            [](Scene& scene) {
                std::filesystem::create_directories(scene.host().directory.file("Taken.pfr"));
                return scene.host().directory.file("Taken.pfr");
            },
            [=](T t) { return dtm(t, "SystemError", {std::generic_category().message(EISDIR)}); }),
        projectNotSaved(
            "data file's folder write-protected",
            [](Scene& scene) {
                const std::string folder = scene.host().directory.file("locked");
                std::filesystem::create_directories(folder);
                // Stays locked as long as the scene: until the save has failed.
                scene.locked = std::make_unique<calden::test::ReadOnlyDirectory>(folder);
                return scene.locked->refusesWrites() ? folder + "/Pump.pfr" : std::string();
            },
            [=](T t) { return dtm(t, "WriteProtected"); }),
        {"changed parameters not saved on close",
         [=](Scene& scene, T t) -> std::vector<std::string> {
             const std::string file = scene.host().project("PT-101.pfr");
             EXPECT_TRUE(scene.call(&PlugInFrameControl::OpenProject, file));
             scene.control().dtm("PT-101")->setParameter("RangeUpper", "38");
             std::filesystem::remove_all(scene.host().projects);
             scene.host().user.messageAnswers = {MessageResult::Yes, MessageResult::No};
             scene.host().user.saveAnswers = {std::nullopt};
             VARIANT_BOOL ok = VARIANT_FALSE;
             scene.control().CloseProject(&ok);
             const std::string readOnly = scene.host().directory.file("Kept.pfr");
             const std::vector<FileDialogRequest>& dialogs = scene.host().user.saveDialogs;
             EXPECT_EQ(dialogs.size(), 1U);
             if (!dialogs.empty() && dialogs[0].describeReadOnly)
                 scene.asked.push_back(dialogs[0].describeReadOnly(readOnly));
             const std::string reason = dtm(t, "FolderMissing");
             return {dtm(t, "ProjectNotSaved", {file, reason}),
                     dtm(t, "ParametersNotSavedOnClose", {file, reason}),
                     dtm(t, "FileWriteProtected", {readOnly})};
         }},

        // The main window's File > Open and Save as, and its help.
        openWarning(
            "description missing", [](Scene& scene) { return scene.files.file("Missing.qmx"); },
            [=](T t, const std::string& file) {
                return user(t, 110, {file, user(t, 121)});
            }),
        openWarning(
            "description not XML",
            [](Scene& scene) { return scene.files.write("Broken.qmx", "Projects (*.qmx)"); },
            [=](T t, const std::string& file) {
                // The parser's own words are technical details, behind the box's button.
                return user(t, 110, {file, user(t, 122, {"1", "1"})});
            }),
        openWarning(
            "a data file chosen",
            [](Scene&) { return std::string(CALDEN_SOURCE_DIR "/demo/projects/PT-101.pfr"); },
            [=](T t, const std::string& file) { return user(t, 111, {file}); }),
        openWarning(
            "description without its data file",
            [](Scene& scene) {
                return scene.files.write("Alone.qmx", R"(<Project name="Alone"/>)");
            },
            [=](T t, const std::string& file) {
                return user(t, 112, {file, ReplaceExtension(file, kProjectDataExtension)});
            }),
        saveAsWarning(
            "name a project file cannot keep",
            [](Scene& scene) { return scene.files.file("Pump\x01.qmx"); },
            [=](T t, const std::string&) { return user(t, 113, {"Pump\x01"}); }),
        saveAsWarning(
            "description not written",
            [](Scene& scene) { return scene.files.file("missing/Pump.qmx"); },
            [=](T t, const std::string& file) { return user(t, 109) + "\n\"" + file + "\""; }),
        {"nothing to save",
         [=](Scene& scene, T t) -> std::vector<std::string> {
             scene.window().menuAction(ID_FILE_SAVE_AS)->trigger();
             return {user(t, 108)};
         }},
        {"save dialog's read-only file",
         [=](Scene& scene, T t) -> std::vector<std::string> {
             scene.selectProject(0);
             scene.window().menuAction(ID_FILE_SAVE_AS)->trigger();
             const std::vector<FileDialogRequest>& dialogs = scene.windowServices().saveDialogs;
             EXPECT_EQ(dialogs.size(), 1U);
             if (!dialogs.empty() && dialogs[0].describeReadOnly)
                 scene.asked.push_back(dialogs[0].describeReadOnly("/plant/Pump.qmx"));
             return {user(t, 125, {"/plant/Pump.qmx"})};
         }},
        {"a command that fails",
         [=](Scene& scene, T t) -> std::vector<std::string> {
             scene.window().RunCommand([] { throw std::out_of_range("no such project"); });
             return {user(t, 107)};
         }},
        {"help does not start",
         [=](Scene& scene, T t) -> std::vector<std::string> {
             scene.windowServices().helpOpens = false;
             scene.window().menuAction(ID_HELP_CONTENTS)->trigger();
             return {user(t, 120)};
         }},
    };
}

TEST(TranslatedMessagesTest, EveryMessageIsTheLanguagesOwnPatternFilledIn) {
    struct Language {
        const char* code;
        std::uint32_t lcid;
        const char* name; // as the language menu shows it
    };
    for (const Language& language :
         {Language{"de", 1031, "Deutsch"}, Language{"fr", 1036, "Français"}}) {
        const LanguageFile file(language.code);
        const std::vector<std::string> english = englishOnlyParts(file);
        ASSERT_FALSE(english.empty());
        for (const Case& c : allCases()) {
            SCOPED_TRACE(std::string(language.code) + ": " + c.name);
            Scene scene(language.lcid, language.name);
            const std::vector<std::string> expected = c.run(scene, file);
            const std::vector<std::string> shown = scene.shown();
            for (const std::string& text : expected)
                EXPECT_THAT(shown, Contains(text));
            for (const std::string& text : shown) {
                // The checkout's own path is no sentence ("/work/online/..." holds "online").
                const std::string words = withoutCheckoutPath(text);
                for (const std::string& part : english)
                    EXPECT_EQ(words.find(part), std::string::npos)
                        << "English \"" << part << "\" in: " << text;
            }
        }
    }
}

} // namespace
} // namespace calden::pluginframe
