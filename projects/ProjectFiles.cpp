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
    if (dot == std::string::npos || dot < FileNameStart(path))
        return path.size();
    return dot;
}

// "Line 3, column 7" or nothing when the parser gave no position (a file that cannot be read).
std::string ParsePosition(const XmlParseError& parseError) {
    if (parseError.line <= 0)
        return {};
    std::string position = "line " + std::to_string(parseError.line);
    if (parseError.column > 0)
        position += ", column " + std::to_string(parseError.column);
    return position;
}

std::string DescribeLoadFailure(const XmlDocument& document) {
    XmlParseError parseError;
    document.getParseError(&parseError);
    std::string reason = parseError.reason;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == ' ' || reason.back() == '.'))
        reason.pop_back();
    if (reason.empty())
        reason = "not a well-formed XML document";
    const std::string position = ParsePosition(parseError);
    if (!position.empty())
        reason += " (" + position + ")";
    return reason;
}

} // namespace

HRESULT WriteProjectDescription(const ProjectEntry& entry, const std::string& file) {
    XmlDocument document;
    XmlNode project = document.createDocumentElement("Project");
    if (project.isNull())
        return E_FAIL;
    const std::string dataFile = entry.name + kProjectDataExtension;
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
    return document.save(file);
}

bool IsStorableProjectName(std::string_view name) {
    return IsXmlText(name) && std::none_of(name.begin(), name.end(), [](char c) {
               return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
           });
}

HRESULT ReadProjectDescription(const std::string& file, ProjectEntry* entry, std::string* error) {
    if (entry == nullptr || error == nullptr)
        return E_POINTER;
    XmlDocument document;
    if (!document.load(file)) {
        *error = DescribeLoadFailure(document);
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
    read.classId = -1;
    *entry = std::move(read);
    error->clear();
    return S_OK;
}

std::string ReplaceExtension(const std::string& path, const std::string& extension) {
    return path.substr(0, ExtensionStart(path)) + extension;
}

std::string BaseName(const std::string& path) {
    const std::size_t start = FileNameStart(path);
    return path.substr(start, ExtensionStart(path) - start);
}

} // namespace calden
