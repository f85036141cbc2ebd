#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "mainwindow/CCaldenDlg.h"
#include "mainwindow/CommandIds.h"
#include "projects/ProjectTree.h"
#include "support/ScriptedPlugInFrame.h"
#include "support/TranslationSetup.h"

namespace calden::test {

// A small catalogue (tests/data/catalogue) with what the demo's does not show: a project
// outside any class and a project whose name puts it into a backslash folder. For
// `setProjectPath`; no project files lie beside it.
inline const std::string kRulesCatalogue =
    std::string(CALDEN_SOURCE_DIR) + "/tests/data/catalogue/";

// A main window over the demo catalogue and the shipped translations, with settings in a
// temporary place, recording user services and a scripted plug-in frame.
class MainWindowFixture {
public:
    MainWindowFixture() {
        setup.setTranslationPath(std::string(CALDEN_SOURCE_DIR) + "/Translation/");
        RegisterTranslateObjClass(classes, setup.context());
        RegistryKey machine;
        setup.settings.createKey(HKEY_LOCAL_MACHINE, kProductKey, &machine);
        machine.setString("ProjectPath", std::string(CALDEN_SOURCE_DIR) + "/demo/projects/");
        RegistryKey schema;
        setup.settings.createKey(HKEY_LOCAL_MACHINE, kSchemaPathsKey, &schema);
        schema.setString("value0", std::string(CALDEN_SOURCE_DIR) + "/demo/schema/");
    }

    // Points "ProjectPath" at another directory (ends with "/").
    void setProjectPath(const std::string& directory) {
        RegistryKey machine;
        setup.settings.createKey(HKEY_LOCAL_MACHINE, kProductKey, &machine);
        machine.setString("ProjectPath", directory);
    }

    // The user key as an earlier run leaves it.
    void storeCurrentProject(std::uint32_t index) {
        RegistryKey user;
        setup.settings.createKey(HKEY_CURRENT_USER, kProductKey, &user);
        user.setDWord("CurrentProject", index);
    }

    // A number value of the user key, as the window left it.
    std::optional<std::uint32_t> storedUserValue(const char* name) {
        RegistryKey user;
        if (setup.settings.openKey(HKEY_CURRENT_USER, kProductKey, KeyAccess::Read, &user) !=
            RegStatus::Ok)
            return std::nullopt;
        return user.readDWord(name);
    }

    // The window with the scripted control, with `factory`'s control when given, or with the
    // placeholder when `withDouble` is false.
    std::unique_ptr<CCaldenDlg> makeWindow(bool withDouble = true,
                                           PlugInFrameFactory factory = {}) {
        if (withDouble && !factory)
            factory = [this](QWidget* parent) { return frame->frame(parent); };
        auto window = std::make_unique<CCaldenDlg>(
            MainWindowEnvironment{setup.settings, setup.services, classes, factory});
        window->OnInitDialog();
        return window;
    }

    TranslationSetup setup;
    ClassObjectTable classes;
    std::shared_ptr<ScriptedPlugInFrame> frame = std::make_shared<ScriptedPlugInFrame>();
};

// Selects the tree item with the data value, as a click would.
inline void selectItem(CCaldenDlg& window, std::int32_t data) {
    auto* tree = static_cast<QTreeWidget*>(window.control(IDC_PROJECT_TREE));
    for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
        if (ProjectTree::ItemData(*it) == data) {
            tree->setCurrentItem(*it);
            return;
        }
    }
}

inline std::string dtmState(const std::string& tag, const std::string& state) {
    return "<Event name=\"DTM_STATE_CHANGED\"><Dtm name=\"" + tag + "\" state=\"" + state +
           "\"/></Event>";
}

} // namespace calden::test
