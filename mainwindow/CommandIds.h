#pragma once

namespace calden {

// Command numbers of the main window's menu and tool bar; other processes and the translation
// files know them by these numbers.
enum CommandId : int {
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT = 57607,
    ID_APP_EXIT = 57665,
    ID_APP_ABOUT = 57664,
    ID_VIEW_PROJECTWINDOW = 32792,
    ID_VIEW_DEVICEWINDOW = 32793,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUSBAR = 32795,
    ID_DEVICE_MEASURING = 32796,
    ID_DEVICE_UPLOAD = 32797,
    ID_DEVICE_DOWNLOAD = 32798,
    ID_TB_LAST = 32803,
    ID_HELP_CONTENTS = 32808,
    ID_LANGUAGES_PLACEHOLDER = 32809,
    ID_DEVICE_OFFLINEDLG = 32810,
    ID_LANGUAGE_FIRST = 40000,
    ID_LANGUAGE_LAST = 40030,
};

// Identifiers of the main window's controls.
enum ControlId : int {
    IDC_PROJECT_TREE = 1000,
    IDC_PLUGINFRAME = 1001,
    IDC_STATIC_BANNER = 1003,
    IDC_HIGHLIGHT_LINE = 1004,
    IDC_SHADOW_LINE = 1005,
    IDC_TOOLBAR = 59392,
};

} // namespace calden
