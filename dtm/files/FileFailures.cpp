/*
 * Turns parse errors and system error codes into reasons for the user, and wraps the loading and
 * saving of an XmlDocument around them. LoadXmlFile and WriteXmlFile set `reason` only when they
 * return false, so it has no meaning after a success.
 */
#include "dtm/files/FileFailures.h"

#include <cerrno>

#include "platform/AtomicFile.h"

namespace calden::pluginframe {

DtmMessage LoadFailure(const XmlParseError& error) {
    if (IsFileReadError(error))
        return DtmMessage("FileNotReadable");
    // A line of 0 or less counts as no position, so the message goes out without the line and
    // column pair.
    if (error.line <= 0)
        return DtmMessage("NotValidXml", {}, error.reason);
    return DtmMessage("NotValidXmlAt", {std::to_string(error.line), std::to_string(error.column)},
                      error.reason);
}

DtmMessage WriteFailure(std::error_code failure) {
    // The errno constants are compared with the bare number, which may mean something else in
    // another category; such a code skips the switch and is worded by its own message().
    if (failure.category() == std::generic_category() ||
        failure.category() == std::system_category()) {
        switch (failure.value()) {
        case EACCES:
        case EPERM:
        case EROFS:
            return DtmMessage("WriteProtected");
        case ENOSPC:
        case EDQUOT:
            return DtmMessage("DiskFull");
        case ENOENT:
        case ENOTDIR:
            return DtmMessage("FolderMissing");
        default:
            break;
        }
    }
    if (!failure)
        return DtmMessage("UnknownError");
    return DtmMessage("SystemError", {failure.message()});
}

bool LoadXmlFile(const std::string& path, XmlDocument* document, DtmMessage* reason) {
    if (document->load(path))
        return true;
    XmlParseError parseError;
    document->getParseError(&parseError);
    *reason = LoadFailure(parseError);
    return false;
}

bool WriteXmlFile(const std::string& path, const XmlDocument& document, DtmMessage* reason) {
    const std::string text = document.xml(XmlDocument::Layout::Indented);
    // An empty text stops here, before replaceFile could put an empty file in place of the
    // previous one.
    if (text.empty() || path.empty()) {
        *reason = DtmMessage("UnknownError");
        return false;
    }
    // The system's reason tells a read-only folder from a full disk: they call for different
    // actions.
    if (const std::error_code failure = atomicfile::replaceFile(path, text)) {
        *reason = WriteFailure(failure);
        return false;
    }
    return true;
}

} // namespace calden::pluginframe
