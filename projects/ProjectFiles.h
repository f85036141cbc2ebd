#pragma once

#include <string>
#include <string_view>

#include "platform/Result.h"
#include "projects/Catalogue.h"
#include "xml/XmlDocument.h"

namespace calden {

// A saved project is two files side by side with the same base name: the data file ("pfr"),
// written and read by the plug-in frame control, and the description file ("qmx") below.
inline constexpr const char* kProjectDataExtension = ".pfr";
inline constexpr const char* kProjectDescriptionExtension = ".qmx";

// Writes the description file of `entry`: the element `Project` with the attributes path
// (`entry.name` + ".pfr"), name, deviceTag, offlineDlg and onlineDlg, in that order. The file
// is replaced atomically, so a failed write leaves any previous file as it was. E_FAIL when the
// file cannot be written.
HRESULT WriteProjectDescription(const ProjectEntry& entry, const std::string& file);

// Whether `name` can be the name of a saved project: text that a description file keeps exactly
// (IsXmlText), without control characters.
bool IsStorableProjectName(std::string_view name);

// Reads a description file into `*entry`: name, deviceTag, offlineDlg and onlineDlg from the
// root element's attributes (a missing one reads as empty; the root's name and its `path`
// attribute are not looked at), `path` = `file` with its extension replaced by ".pfr",
// classId -1. A file that does not load as XML gives E_FAIL and, in `*error`, why: the file
// cannot be read (IsFileReadError), or the parser's line, column and reason; `*entry` is then
// left as it was.
HRESULT ReadProjectDescription(const std::string& file, ProjectEntry* entry, XmlParseError* error);

// File name rules. The file name is the part after the last "/". Its extension is the part
// from its last "." on; a "." in a directory name does not count.

// `path` with the extension of its file name replaced by `extension` (given with its dot, such
// as ".pfr"), or with `extension` appended when the file name has none.
std::string ReplaceExtension(const std::string& path, const std::string& extension);
// The file name of `path` without directory and extension.
std::string BaseName(const std::string& path);

} // namespace calden
