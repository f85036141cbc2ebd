#pragma once

#include <system_error>

#include "dtm/DtmMessage.h"
#include "xml/XmlDocument.h"

namespace calden::pluginframe {

// Why a file of the plug-in frame did not load, as a reason for the user: it cannot be read,
// or it is not XML (with the parser's line and column; its own English wording goes into the
// detail).
DtmMessage LoadFailure(const XmlParseError& error);

// Why a file could not be written: the causes a user can act on by name (write-protected, disk
// full, folder gone), any other as the system words it.
DtmMessage WriteFailure(std::error_code failure);

// Loads `path` with the safe XML loader; false, with the reason of LoadFailure, when it does
// not load.
bool LoadXmlFile(const std::string& path, XmlDocument* document, DtmMessage* reason);

// Writes `document` to `path`, indented (XmlDocument::Layout::Indented) so that the file reads
// and compares well, atomically (atomicfile::replaceFile): a failed write leaves the previous
// file in place and says why in `reason`.
bool WriteXmlFile(const std::string& path, const XmlDocument& document, DtmMessage* reason);

} // namespace calden::pluginframe
