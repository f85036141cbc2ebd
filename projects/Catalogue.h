#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "xml/XmlDocument.h"

namespace calden {

// The program's settings key, in both the machine and the user hive.
// Machine hive: the catalogue's base directory (plain or expandable string, read unexpanded).
inline constexpr const char* kProjectPathValue = "ProjectPath";
// User hive: the index of the project that was current at the last run (32-bit number).
inline constexpr const char* kCurrentProjectValue = "CurrentProject";
// The catalogue file inside the base directory.
inline constexpr const char* kCatalogueFileName = "projects.xml";
// "ProjectPath" is taken only when it fits this many bytes together with its terminator.
// Compatibility: the 500-byte buffer of the first releases; a longer path was ignored then, so
// installations set up for them get the same catalogue now.
inline constexpr std::size_t kProjectPathBytes = 500;

// Data values of project tree items: -1 for "No Project" (and for folders made by a backslash
// in a label), 1 to 999 for a class folder (the class id), kProjectItemBase + index for a
// project.
inline constexpr std::int32_t kNoProjectItem = -1;
inline constexpr std::int32_t kProjectItemBase = 1000;
// `Catalogue::currentProject` when no project is current.
inline constexpr std::int32_t kNoCurrentProject = -1;

// A project class of the catalogue. The nodes keep the catalogue document alive.
struct ProjectClassEntry {
    std::int32_t id = 0;     // 0 when "@id" is missing or not a number
    XmlNode nameNode;        // the class's "Name" element, or null
    XmlNode descriptionNode; // the class's "Description" element, or null
};

// A project of the catalogue (or one opened from a file during the run).
struct ProjectEntry {
    std::string name; // "@name": the label when there is no translated name
    std::string path; // the base directory joined with "@path" (not checked)
    std::string deviceTag;
    std::string offlineDlg;
    std::string onlineDlg;
    std::int32_t classId = -1; // the enclosing class's id; -1 for a project without class
    XmlNode nameNode;
    XmlNode descriptionNode;
};

// What the catalogue gives the main window: the base directory, the classes and projects in
// catalogue order, and the project that was current at the last run.
struct Catalogue {
    std::string projectPath;
    std::vector<ProjectClassEntry> classes;
    // Projects of all classes (class by class, each in document order), then the projects
    // without class; projects opened from files are appended later. The position is the
    // project index.
    std::vector<ProjectEntry> projects;
    // As read from the settings; checked against the project count when the tree is filled.
    std::int32_t currentProject = kNoCurrentProject;

    // The project at `index`, which must be below the count (std::out_of_range otherwise).
    const ProjectEntry& ProjectAt(std::int32_t index) const;
    ProjectEntry& ProjectAt(std::int32_t index);
    std::int32_t ProjectCount() const { return static_cast<std::int32_t>(projects.size()); }
    // True when `index` addresses a project of the list.
    bool HasProject(std::int64_t index) const { return index >= 0 && index < ProjectCount(); }
    // The first class with that id, or null.
    const ProjectClassEntry* FindClass(std::int32_t id) const;
};

// Replaces `*out` with the catalogue named by the settings. Every failure (a key that does not
// open, no usable "ProjectPath", a catalogue file that is missing or does not parse) silently
// leaves the catalogue empty; "CurrentProject" is kept whenever both keys open.
void LoadCatalogue(SettingsStore& settings, Catalogue* out);

// `directory` and `name` joined with one "/" (none added when `directory` already ends in "/").
std::string JoinCataloguePath(const std::string& directory, const std::string& name);

// The text of a multilingual element ("Name", "Description") in the language `lcid`: the first
// child "locale" whose "@lcid" is that number. Nothing for a null element, no such child or an
// empty text.
std::optional<std::string> MultilingualText(const XmlNode& element, std::uint32_t lcid);

} // namespace calden
