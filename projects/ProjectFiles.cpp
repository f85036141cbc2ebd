/*
 * Turns a project entry into a small XML description and back, and does the path arithmetic for
 * that. Writing builds the data file's name from the entry's name, whereas reading derives its
 * path from where the description itself lies. The helpers return offsets into the path, from
 * which ReplaceExtension and BaseName cut their results.
 */
#include "projects/ProjectFiles.h"

#include <algorithm>
#include <utility>

#include "xml/XmlDocument.h"

namespace calden {

namespace {

// Where the file name of `path` begins.
std::size_t FileNameStart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// Where the extension of the file name of `path` begins; path.size() when it has none.
std::size_t ExtensionStart(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    // In "a.b/plan" the last dot is at 1 but the file name starts at 4, so the result is 8, the
    // length of the path.
    if (dot == std::string::npos || dot < FileNameStart(path))
        return path.size();
    return dot;
}

} // namespace

HRESULT WriteProjectDescription(const ProjectEntry& entry, const std::string& file) {
    XmlDocument document;
    XmlNode project = document.createDocumentElement("Project");
    if (project.isNull())
        return E_FAIL;
    const std::string dataFile = entry.name + kProjectDataExtension;
    // The pairs hold references, so dataFile must be a named string that lives until the loop
    // ends.
    const std::pair<const char*, const std::string&> attributes[] = {
        {"path", dataFile},
        {"name", entry.name},
        {"deviceTag", entry.deviceTag},
        {"offlineDlg", entry.offlineDlg},
        {"onlineDlg", entry.onlineDlg},
    };
    for (const auto& [name, value] : attributes) {
        if (Failed(project.setAttribute(name, value)))
            return E_FAIL;
    }
    return document.save(file, XmlDocument::Layout::Indented);
}

bool IsStorableProjectName(std::string_view name) {
    return IsXmlText(name) && std::none_of(name.begin(), name.end(), [](char c) {
               // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is
               // signed, and names with accents would be refused.
               return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
           });
}

HRESULT ReadProjectDescription(const std::string& file, ProjectEntry* entry, XmlParseError* error) {
    if (entry == nullptr || error == nullptr)
        return E_POINTER;
    XmlDocument document;
    if (!document.load(file)) {
        document.getParseError(error);
        return E_FAIL;
    }
    const XmlNode root = document.documentElement();
    const auto attribute = [&root](const char* name) { return root.attribute(name).value_or(""); };
    ProjectEntry read;
    read.name = attribute("name");
    read.path = ReplaceExtension(file, kProjectDataExtension);
    read.deviceTag = attribute("deviceTag");
    read.offlineDlg = attribute("offlineDlg");
    read.onlineDlg = attribute("onlineDlg");
    // Lies outside 1 to 999, so FillProjectTree puts such an entry at the top level.
    read.classId = -1;
    *entry = std::move(read);
    *error = {};
    return S_OK;
}

std::string ReplaceExtension(const std::string& path, const std::string& extension) {
    return path.substr(0, ExtensionStart(path)) + extension;
}

std::string BaseName(const std::string& path) {
    const std::size_t start = FileNameStart(path);
    // The extension never starts before the file name, so the length cannot wrap: "dir/plan.qmx"
    // gives 8 - 4 = 4, "plan".
    return path.substr(start, ExtensionStart(path) - start);
}

} // namespace calden
